// User-visible texts, loaded by number as the resources number them.
#pragma once

#include "framework/Language.h"

#include <QList>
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
    IDS_ZOOM_FIT = 40125,            // "适合窗口", the fit button's label
    IDS_STATUS_ZOOM = 40126,         // the zoom factor in the status bar, "%1%"
    IDS_STATUS_PICTURE_SIZE = 40127, // the picture's size in the status bar, "%1 × %2 像素"
    IDS_OPENING_IMAGE = 40150,       // status text while a picture is opened
    IDS_SAVING_IMAGE = 40151,        // status text while a picture is saved
    IDS_FILL_FINE_LABEL = 40200,     // "精细", the ribbon button that chooses the fine method
    IDS_FILL_FINE_RUNNING = 40201,   // "正在精细修复..."
    IDS_BRUSH = 40250,               // "画笔", the brush tool's button
    IDS_GROW = 40251,                // "扩展", the grow command's button
    IDS_BRUSH_DIAMETER = 40252,      // label of the brush diameter box
    IDS_GROW_PIXELS = 40253,         // label of the grow distance box
    IDS_PIXELS_SUFFIX = 40254,       // " 像素" after both numbers
    IDS_BRUSH_DIAMETER_TIP = 40255,  // tooltip of the brush diameter box
    IDS_GROW_PIXELS_TIP = 40256,     // tooltip of the grow distance box
    IDS_HEAL = 40257,                // "修复画笔", the healing brush's button

    // The command-line tool's help, progress and errors.
    IDS_CLI_DESCRIPTION = 40310,
    IDS_CLI_INPUT = 40311,
    IDS_CLI_OUTPUT = 40312,
    IDS_CLI_RECT = 40313,
    IDS_CLI_POLYGON = 40314,
    IDS_CLI_MASK = 40315,
    IDS_CLI_SOURCE = 40316,
    IDS_CLI_SEED = 40317,
    IDS_CLI_QUIET = 40318,
    IDS_CLI_LANG = 40319,
    IDS_CLI_SEE_HELP = 40320,
    IDS_CLI_NEED_FILES = 40321,
    IDS_CLI_ONE_REGION = 40322,
    IDS_CLI_BAD_SEED = 40323,
    IDS_CLI_FILLED = 40324,
    IDS_CLI_PROGRESS = 40325,
    IDS_CLI_BAD_LANG = 40326,
    IDS_CLI_GROW = 40327,
    IDS_CLI_METHOD = 40328,
    IDS_CLI_STRIP = 40329,
    IDS_REGION_BAD_NUMBER = 40330,
    IDS_REGION_MASK_UNREADABLE = 40331,
    IDS_REGION_MASK_SIZE = 40332,
    IDS_REGION_BAD_RECT = 40333,
    IDS_REGION_BAD_POLYGON = 40334,
    IDS_REGION_TOO_MANY_POINTS = 40335,
    IDS_REGION_MASK_EMPTY = 40336,
    IDS_REGION_OUTSIDE = 40337,
    IDS_REGION_EMPTY = 40338,
    IDS_REGION_BAD_GROW = 40339,
    IDS_CLI_BAD_METHOD = 40341,

    // What opening or saving a picture could not keep, said without stopping either.
    IDS_METADATA_NOT_READ = 40400,    // "未能读取%1：%2。"
    IDS_METADATA_NOT_WRITTEN = 40401, // "未能写入%1：%2。"
    IDS_PART_EXIF = 40402,
    IDS_PART_XMP = 40403,
    IDS_PART_ICC = 40404,
    IDS_PART_COMMENT = 40405,
    IDS_PART_TEXT = 40406,
    IDS_LOSS_DAMAGED = 40407,
    IDS_LOSS_OVER_READ_LIMIT = 40408,
    IDS_LOSS_FORMAT_LIMIT = 40409,
    IDS_LOSS_CANNOT_SPLIT = 40410,
    IDS_IMAGE_INCOMPLETE = 40411, // "图像文件不完整：…", with the share of rows missing
    IDS_CLI_DAMAGED_REFUSED = 40412,
    IDS_CLI_ALLOW_DAMAGED = 40413,
    IDS_IMAGE_INCOMPLETE_COARSE = 40414, // a progressive file cut off after its first scan
    IDS_LOSS_TOO_COMPLEX = 40415,
    // A JPEG saved by encoding the whole picture anew, although the original's blocks were to be kept.
    IDS_JPEG_BLOCKS_NOT_KEPT = 40500, // "未保留原 JPEG 的数据块（%1），整张图像按质量 100 重新编码。"
    IDS_JPEG_ORIGIN_CHANGED = 40501,
    IDS_JPEG_ORIGIN_UNREADABLE = 40502,
    IDS_JPEG_ORIGIN_KIND = 40503,
    IDS_JPEG_ORIGIN_MEMORY = 40504,
    IDS_CLI_JPEG_REENCODE = 40505,
    // Pictures refused before decoding: too large for the memory there is, or for the program.
    IDS_IMAGE_TOO_LARGE = 40450,
    IDS_IMAGE_OVER_LIMIT = 40451,
    // Status texts with the share done of a long open or save.
    IDS_OPENING_IMAGE_PERCENT = 40421, // "正在打开图像… %1%"
    IDS_SAVING_IMAGE_PERCENT = 40422,
    // HEIF, AVIF and WebP: a file that cannot be decoded, a format that cannot be written, metadata it has no room for.
    IDS_IMAGE_DAMAGED = 40520,
    IDS_NO_ENCODER = 40521,
    IDS_LOSS_NO_PLACE = 40522,
    IDS_WEBP_TOO_LARGE = 40523,
    // The command-line tool's batch of files (--out-dir).
    IDS_BATCH_OUT_DIR = 40360,
    IDS_BATCH_JOBS = 40361,
    IDS_BATCH_OVERWRITE = 40362,
    IDS_BATCH_NO_INPUTS = 40363,
    IDS_BATCH_NO_DIR = 40364,
    IDS_BATCH_NOT_A_DIR = 40365,
    IDS_BATCH_SAME_NAME = 40366,
    IDS_BATCH_REPLACES_INPUT = 40367,
    IDS_BATCH_BAD_JOBS = 40368,
    IDS_BATCH_NEEDS_OUT_DIR = 40369,
    IDS_BATCH_EXISTS = 40370,
    IDS_BATCH_CRASHED = 40371,
    IDS_BATCH_NOT_STARTED = 40372,
    IDS_BATCH_FAILED = 40373,
    IDS_BATCH_DONE = 40374,

    // The GUI's own command line.
    IDS_APP_LANG_IGNORED = 40340,

    // Guide lines.
    IDS_GUIDE_LINE = 40560,         // "引导线", the guide-line tool's button
    IDS_CLI_LINE = 40561,           // help of --line
    IDS_REGION_BAD_LINE = 40562,    // a --line with fewer than two points
    IDS_REGION_LINE_MISSES = 40563, // a --line that never meets the region
    IDR_MAINFRAME = 128,
    AFX_IDS_APP_TITLE = 57344,
    AFX_IDS_HELP_FAILED = 61703, // "无法启动帮助。"
};

// The text of `id` in the language in force, or an empty string when the table has none.
QString LoadString(unsigned id);
// The text of `id` in `language`.
QString LoadString(unsigned id, Language language);
// Every number of the Chinese table, which is complete by definition.
QList<unsigned> StringIds();

// Field `index` (0-based) of a line-feed separated resource string, such as the document string.
QString ResourceField(unsigned id, int index);

} // namespace voska
