// Command identifiers of the whole program, with the numbers the ribbon, menus and keys use.
#pragma once

namespace voska {

enum CommandId : unsigned {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_FILE2 = 57617,
    ID_FILE_MRU_FILE3 = 57618,
    ID_FILE_MRU_FILE4 = 57619,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,

    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,

    ID_TOOL_RECTANGLE = 32771,
    ID_TOOL_POLYGON = 32772,
    ID_TOOL_ELLIPSE = 32773,
    ID_TOOL_SELECT = 32777,
    ID_FILL_RUN = 32778,
    ID_FILL_STOP = 32779,
    ID_FILL_FINE = 33050, // checked: Run uses the fine method
    ID_ZOOM_IN = 32781,
    ID_ZOOM_OUT = 32782,
    ID_ZOOM_ACTUAL = 32784,
    ID_TOOL_MOVE = 32788,
    ID_HELP_VIDEO = 32790,
    ID_ZOOM_FIT = 33020, // the largest zoom at which the whole picture fits the canvas

    // Painting the region to remove.
    ID_TOOL_BRUSH = 33100,
    ID_SELECT_GROW = 33101,
    ID_BRUSH_SMALLER = 33102,
    ID_BRUSH_LARGER = 33103,
    ID_TOOL_HEAL = 33104, // the healing brush: each stroke is filled when the button is released
    ID_FILL_HEAL = 33105, // posted by the canvas when a healing stroke ends: fill it
    ID_TOOL_GUIDE_LINE = 33110, // lines that the fill carries structure along

    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_CAPTION_BAR = 221,

    ID_STYLE_WIN2000 = 210,
    ID_STYLE_OFFICEXP = 211,
    ID_STYLE_WINXP = 212,
    ID_STYLE_OFFICE2003 = 213,
    ID_STYLE_VS2005 = 214,
    ID_STYLE_OFFICE2007_BLUE = 215,
    ID_STYLE_OFFICE2007_BLACK = 216,
    ID_STYLE_OFFICE2007_SILVER = 217,
    ID_STYLE_OFFICE2007_AQUA = 218,

    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,

    // Posted by the fill worker to the main window.
    ID_FILL_DONE = 1025,
    ID_FILL_PROGRESS = 1026,
};

// Status-bar element ids of a running fill job.
enum StatusElementId : unsigned {
    ID_STATUS_FILL_LABEL = 120,
    ID_STATUS_FILL_BAR = 121,
};

} // namespace voska
