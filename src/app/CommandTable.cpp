// The command table. Keys of commands that nothing handles are listed too, so that they are consumed.
#include "app/CommandTable.h"

#include "framework/CommandIds.h"

namespace voska {

// Builds the accelerator table afresh on each call and returns it by value: a fixed list of
// command ids with their keys, then the visual styles appended by a loop. CMainFrame hands the
// list to CCommandActions, and the number boxes of CBrushSettings look up the undo, redo and
// brush-size keys in it, so a key changed here changes in both places.
QList<CommandBinding> CommandTable()
{
    using K = QKeySequence;
    // An empty key list makes a command known without giving it a shortcut; undo shows the other
    // case, with two keys for one command. A key may stand in one entry alone, because Qt treats a
    // shortcut claimed twice in a window as ambiguous. Alt+F is taken too, by the main window's
    // own shortcut.
    QList<CommandBinding> table = {
        {ID_FILE_NEW, {K(Qt::CTRL | Qt::Key_N)}},
        {ID_FILE_OPEN, {K(Qt::CTRL | Qt::Key_O)}},
        {ID_FILE_SAVE, {K(Qt::CTRL | Qt::Key_S)}},
        {ID_FILE_SAVE_AS, {}},
        {ID_FILE_MRU_FILE1, {}},
        {ID_FILE_MRU_FILE2, {}},
        {ID_FILE_MRU_FILE3, {}},
        {ID_FILE_MRU_FILE4, {}},
        {ID_FILE_PRINT, {K(Qt::CTRL | Qt::Key_P)}},
        {ID_APP_EXIT, {}},
        {ID_EDIT_UNDO, {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)}},
        {ID_EDIT_REDO, {K(Qt::CTRL | Qt::Key_Y)}},
        {ID_EDIT_CUT, {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY, {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE, {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_EDIT_CLEAR, {K(Qt::Key_Delete)}},
        {ID_ZOOM_OUT, {}},
        {ID_ZOOM_ACTUAL, {}},
        {ID_ZOOM_IN, {}},
        {ID_ZOOM_FIT, {K(Qt::CTRL | Qt::Key_9)}},
        {ID_TOOL_RECTANGLE, {}, true},
        {ID_TOOL_POLYGON, {}, true},
        {ID_TOOL_ELLIPSE, {}},
        {ID_TOOL_SELECT, {}, true},
        {ID_TOOL_MOVE, {}, true},
        {ID_TOOL_BRUSH, {}, true},
        {ID_TOOL_HEAL, {}, true},
        {ID_TOOL_GUIDE_LINE, {}, true},
        {ID_SELECT_GROW, {}},
        {ID_BRUSH_SMALLER, {K(Qt::Key_BracketLeft)}},
        {ID_BRUSH_LARGER, {K(Qt::Key_BracketRight)}},
        {ID_FILL_RUN, {}},
        {ID_FILL_STOP, {}},
        {ID_FILL_FINE, {}, true},
        {ID_VIEW_STATUS_BAR, {}},
        {ID_VIEW_CAPTION_BAR, {}},
        {ID_HELP_FINDER, {}},
        {ID_APP_ABOUT, {}},
        {ID_HELP_VIDEO, {}},
        {ID_HELP, {K(Qt::Key_F1)}},
        {ID_CONTEXT_HELP, {K(Qt::SHIFT | Qt::Key_F1)}},
        {ID_DEFAULT_HELP, {}},
        {ID_NEXT_PANE, {K(Qt::Key_F6)}},
        {ID_PREV_PANE, {K(Qt::SHIFT | Qt::Key_F6)}},
    };
    // The style ids must stay consecutive, both ends included, as IsStyleCommand in the main
    // window tests the same range.
    for (unsigned id = ID_STYLE_WIN2000; id <= ID_STYLE_OFFICE2007_AQUA; ++id)
        table.append({id, {}, true});
    return table;
}

} // namespace voska
