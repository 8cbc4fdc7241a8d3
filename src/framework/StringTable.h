// User-visible texts, loaded by number as the resources number them.
#pragma once

#include <QString>

namespace voska {

// Texts that have no resource number of their own get one here, above the program's range.
enum StringId : unsigned {
    IDS_UNTITLED = 40001,           // "无标题"
    IDS_SAVE_CHANGES = 40002,       // "将更改保存到 %1 吗？"
    IDS_OPEN_IMAGE_FAILED = 40003,  // "不能打开图像！"
    IDS_UNKNOWN_FORMAT = 40004,     // "未知的图像格式！"
    IDS_SAVE_IMAGE_FAILED = 40005,  // "保存图像失败！"
    IDS_FILE_OPEN_FAILED = 40006,   // file-error message of the framework's open step
    IDS_FILL_PREPARING = 40007,     // "正在准备..."
    IDS_FILL_RUNNING = 40008,       // "正在修复..."
    IDS_FILL_STOPPING = 40009,      // "正在停止..."
    IDS_ABOUT_CAPTION = 40010,      // "关于 Voska"
    IDS_ABOUT_VERSION = 40011,      // "Voska, 版本 2.4"
    IDS_ALL_FILES_FILTER = 40012,   // "所有文件 (*.*)"
    IDS_FILL_NO_MEMORY = 40013,     // Run could not copy the image
    IDS_CANVAS_NAME = 40014,        // accessible name of the canvas, "画布"
    IDS_FILL_PROGRESS_NAME = 40015, // accessible name of the fill job's progress bar
    IDS_RIBBON_NAME = 40016,        // accessible name of the ribbon
    IDS_STATUS_BAR_NAME = 40017,    // accessible name of the status bar
    IDS_ABOUT_LEGAL = 40018,        // the About box's legal notice
    IDS_ABOUT_WEB_PAGE = 40019,     // the product's web page
    IDS_ABOUT_MAIL = 40020,         // the support address, without "mailto:"
    IDS_OK = 40021,                 // "确定"
    IDS_FILL_FILLED = 40100,        // what a fill job came to, as the command-line tool and the window say it
    IDS_FILL_STOPPED = 40101,
    IDS_FILL_EMPTY_TARGET = 40102,
    IDS_FILL_NO_USABLE_SOURCE = 40103,
    IDS_FILL_NO_IMAGE = 40104,
    IDS_FILL_UNREADABLE_AREA = 40105,
    IDS_FILL_OUT_OF_MEMORY = 40106,
    IDS_STOP_FILL_AND_CLOSE = 40107, // closing the window while a fill runs
    IDS_IMAGE_FILES_FILTER = 40108,  // the open dialog's entry for every picture format that opens
    IDS_ZOOM_FIT = 40125,           // "适合窗口", the fit button's label
    IDS_STATUS_ZOOM = 40126,        // the zoom factor in the status bar, "%1%"
    IDS_STATUS_PICTURE_SIZE = 40127, // the picture's size in the status bar, "%1 × %2 像素"
    IDS_OPENING_IMAGE = 40150,      // status text while a picture is opened
    IDS_SAVING_IMAGE = 40151,       // status text while a picture is saved
    IDS_FILL_FINE_LABEL = 40200,    // "精细", the ribbon button that chooses the fine method
    IDS_FILL_FINE_RUNNING = 40201,  // "正在精细修复..."
    IDS_BRUSH = 40250,              // "画笔", the brush tool's button
    IDS_GROW = 40251,               // "扩展", the grow command's button
    IDS_BRUSH_DIAMETER = 40252,     // label of the brush diameter box
    IDS_GROW_PIXELS = 40253,        // label of the grow distance box
    IDS_PIXELS_SUFFIX = 40254,      // " 像素" after both numbers
    IDS_BRUSH_DIAMETER_TIP = 40255, // tooltip of the brush diameter box
    IDS_GROW_PIXELS_TIP = 40256,    // tooltip of the grow distance box
    IDR_MAINFRAME = 128,
    AFX_IDS_APP_TITLE = 57344,
    AFX_IDS_HELP_FAILED = 61703,    // "无法启动帮助。"
};

// The text of `id`, or an empty string when the table has none.
QString LoadString(unsigned id);

// Field `index` (0-based) of a line-feed separated resource string, such as the document string.
QString ResourceField(unsigned id, int index);

} // namespace voska
