// The string table: every text exactly as the program shows it, in Chinese, and the lookup in either language.
#include "framework/StringTable.h"

#include "framework/StringEntry.h"

#include <QHash>

namespace voska {
namespace {

// Holds the Chinese texts and answers lookups by number in either language. A lookup picks one of
// two hash tables, and TableOf fills that table from its array the first time it is wanted.
// LoadString without a language argument asks CurrentLanguage anew on each call, so a later
// SetLanguage changes the following lookups but not strings already handed out. Resource numbers
// and the IDS_ constants share one number space, so a new entry needs a number that no other entry
// uses. Placeholders such as %1 come back unfilled, and a translation must keep them and its line
// feeds.
const StringEntry kStrings[] = {
    // Document string: title, document name, new-file name, filter name, filter extensions, type id, type name.
    {IDR_MAINFRAME,
     "Voska\n\nVoska\n图像文件 (*.jpeg;*.bmp;*.png)\n.jpg;.bmp;.jpeg;.jpe;.jfif;.png\nVoska.文档\nVoska.文档"},
    {AFX_IDS_APP_TITLE, "Voska"},
    {AFX_IDS_HELP_FAILED, "无法启动帮助。"},

    // Ribbon labels.
    {260, "文件"},
    {263, "打开(&O)..."},
    {264, "保存(&S)"},
    {265, "另存为(&A)..."},
    {272, "最近使用的文档"},
    {273, "退出(&X)"},
    {274, "主界面"},
    {137, "编辑"},
    {134, "撤消"},
    {135, "重做"},
    {140, "缩放"},
    {139, "缩小"},
    {310, "正常查看"},
    {138, "放大"},
    {124, "选择"},
    {125, "矩形"},
    {126, "多边形"},
    {131, "Voska\n"},
    {132, "运行"},
    {133, "停止"},
    {141, "帮助"},
    {142, "帮助"},
    {143, "关于"},
    {306, "编辑"},

    // Command prompts: description, line feed, tooltip title.
    {57600, "新创建一个新的文档\n新建"},
    {57601, "打开一个现有的文档\n打开"},
    {57603, "保存活动文档\n保存"},
    {57604, "用新名称保存活动文档\n另存为"},
    {57607, "打印活动文档\n打印"},
    {57665, "退出应用程序；提示保存文档\n退出"},
    {57643, "撤消最后一次操作\n撤消"},
    {57644, "重做上次撤消的操作\n重做"},
    {57635, "剪切选定内容并将其放在剪贴板上\n剪切"},
    {57634, "复制所选内容并将其放在剪贴板上\n复制"},
    {57637, "插入剪贴板的内容\n粘贴"},
    {57632, "擦除的选区\n擦除"},
    {32782, "缩小"},
    {32784, "正常查看"},
    {32781, "放大"},
    {33020, "缩放到整幅图片正好显示在窗口中的最大比例\n适合窗口"},
    {32771, "选择矩形选择工具\n矩形工具"},
    {32772, "选择多边形选择工具\n多边形工具"},
    {32773, "选择椭圆选择工具\n椭圆工具"},
    {33100, "用圆形画笔涂出要去除的区域；按住 Ctrl 涂抹则擦除。[ 和 ] 改变画笔大小\n画笔工具"},
    {33101, "把要去除的区域向外扩展几个像素，连同物体边缘的光晕一起去除\n扩展"},
    {33102, "缩小画笔\n缩小画笔"},
    {33103, "放大画笔\n放大画笔"},
    {33104, "用圆形画笔涂抹斑点、灰尘或小物体，松开鼠标即修复；[ 和 ] 改变画笔大小\n修复画笔"},
    {40250, "画笔"},
    {40251, "扩展"},
    {40252, "大小"},
    {40253, "扩展"},
    {40254, " 像素"},
    {40255, "画笔直径，1 到 200 个图像像素（[ 和 ] 也可改变）"},
    {40256, "扩展命令向外扩展的像素数，1 到 20"},
    {40257, "修复画笔"},
    {32777, "选择对象选择工具\n选择工具"},
    {32778, "Voska 选择区域"},
    {32779, "停止修补"},
    {33050, "运行时从粗到细地补全整个区域，大区域中的线条和纹理也能衔接；比标准方法慢。\n精细修复"},
    {59393, "Show or hide the status bar\nToggle Status Bar"},
    {221, "显示或隐藏标题栏\n开启/关闭标题栏"},
    {57667, "帮助主题列表\n帮助主题"},
    {57664, "显示程序信息、 版本号和版权\n关于"},
    {32790, "在线视频教程\n视频教程"},
    {57670, "显示当前任务或命令的帮助\n帮助"},
    {57669, "显示单击按钮、菜单和窗口的帮助\n帮助"},
    {57680, "切换到下一个窗格\n一个窗格"},
    {57681, "切换到上一个窗格\n上一个窗格"},
    {57606, "更改打印机和打印选项 \n打印设置"},

    // Messages and labels without a resource number.
    {IDS_UNTITLED, "无标题"},
    {IDS_SAVE_CHANGES, "将更改保存到 %1 吗？"},
    {IDS_OPEN_IMAGE_FAILED, "不能打开图像！"},
    {IDS_UNKNOWN_FORMAT, "未知的图像格式！"},
    {IDS_SAVE_IMAGE_FAILED, "保存图像失败！"},
    {IDS_FILE_OPEN_FAILED, "无法打开文件“%1”。"},
    {IDS_FILL_PREPARING, "正在准备..."},
    {IDS_FILL_RUNNING, "正在修复..."},
    {IDS_FILL_STOPPING, "正在停止..."},
    {IDS_ABOUT_CAPTION, "关于 Voska"},
    {IDS_ABOUT_VERSION, "Voska, 版本 2.4"},
    {IDS_ALL_FILES_FILTER, "所有文件 (*.*)"},
    {IDS_FILL_NO_MEMORY, "内存不足，无法开始修复。"},
    {IDS_CANVAS_NAME, "画布"},
    {IDS_FILL_PROGRESS_NAME, "修复进度"},
    {IDS_RIBBON_NAME, "功能区"},
    {IDS_STATUS_BAR_NAME, "状态栏"},
    {IDS_ABOUT_LEGAL, "版权所有 © 2026 Dovlek"},
    {IDS_ABOUT_WEB_PAGE, "https://voska.dovlek.org"},
    {IDS_ABOUT_MAIL, "support@dovlek.org"},
    {IDS_OPENING_IMAGE, "正在打开图像..."},
    {IDS_SAVING_IMAGE, "正在保存图像..."},
    {IDS_OK, "确定"},
    {IDS_FILL_FILLED, "修复完成。"},
    {IDS_FILL_STOPPED, "修复已停止。"},
    {IDS_FILL_EMPTY_TARGET, "选区内没有要修复的像素。"},
    {IDS_FILL_NO_USABLE_SOURCE, "源区域内没有可用的像素。"},
    {IDS_FILL_NO_IMAGE, "没有图像或选区。"},
    {IDS_FILL_UNREADABLE_AREA, "选区或源区域不在图像内。"},
    {IDS_FILL_OUT_OF_MEMORY, "内存不足。"},
    {IDS_STOP_FILL_AND_CLOSE, "修复正在进行。要停止修复并关闭吗？"},
    {IDS_IMAGE_FILES_FILTER, "图像文件"},
    {IDS_ZOOM_FIT, "适合窗口"},
    {IDS_STATUS_ZOOM, "%1%"},
    {IDS_STATUS_PICTURE_SIZE, "%1 × %2 像素"},
    {IDS_FILL_FINE_LABEL, "精细"},
    {IDS_FILL_FINE_RUNNING, "正在精细修复..."},

    {IDS_CLI_DESCRIPTION, "从照片中去除一个区域：区域内的每个像素由源区域中周围最相配的像素替换。"},
    {IDS_CLI_INPUT, "要修复的图像"},
    {IDS_CLI_OUTPUT, "结果图像，格式取决于扩展名"},
    {IDS_CLI_RECT, "矩形区域"},
    {IDS_CLI_POLYGON, "多边形区域，自动闭合"},
    {IDS_CLI_MASK, "遮罩图像：非黑色像素为区域"},
    {IDS_CLI_SOURCE, "源区域，代替默认源区域"},
    {IDS_CLI_SEED, "随机种子，相同种子得到相同结果"},
    {IDS_CLI_QUIET, "不显示进度"},
    {IDS_CLI_GROW, "把区域向外扩展 N 个像素（1 到 20），连同边缘的光晕"},
    {IDS_CLI_METHOD, "修复方法：standard（标准，默认）或 fine（精细，较慢）"},
    {IDS_CLI_STRIP, "不保留 EXIF、XMP、颜色配置文件和注释"},
    {IDS_CLI_LANG, "界面语言：zh（中文）或 en（英文）"},
    {IDS_CLI_SEE_HELP, "用法见 %1 --help"},
    {IDS_CLI_NEED_FILES, "需要输入和输出两个文件"},
    {IDS_CLI_ONE_REGION, "请给出 --rect、--polygon 或 --mask 中的一个"},
    {IDS_CLI_BAD_SEED, "种子必须是非负整数"},
    {IDS_CLI_FILLED, "已修复 %1 个像素，用时 %2 秒（每秒 %3 像素）"},
    {IDS_CLI_PROGRESS, "修复中"},
    {IDS_CLI_BAD_LANG, "语言应为 zh 或 en：“%1”"},
    {IDS_REGION_BAD_NUMBER, "“%1”不是一个有效的整数坐标"},
    {IDS_REGION_MASK_UNREADABLE, "无法读取遮罩文件 %1"},
    {IDS_REGION_MASK_SIZE, "遮罩大小 %1 × %2 与图像大小 %3 × %4 不同"},
    {IDS_REGION_BAD_RECT, "矩形应写作 X,Y,宽,高，宽和高大于 0：“%1”"},
    {IDS_REGION_BAD_POLYGON, "多边形应写作 X1,Y1,X2,Y2,...，至少三个不同的点：“%1”"},
    {IDS_REGION_TOO_MANY_POINTS, "多边形的点太多（最多 %1 个）"},
    {IDS_REGION_MASK_EMPTY, "遮罩中没有标记任何像素"},
    {IDS_REGION_OUTSIDE, "区域超出图像范围（图像为 %1 × %2）"},
    {IDS_REGION_EMPTY, "区域不包含任何像素"},
    {IDS_REGION_BAD_GROW, "扩展像素数应为 %1 到 %2 的整数：“%3”"},
    {IDS_CLI_BAD_METHOD, "方法必须是 standard 或 fine"},
    {IDS_METADATA_NOT_READ, "未能读取%1：%2。"},
    {IDS_METADATA_NOT_WRITTEN, "未能写入%1：%2。"},
    {IDS_PART_EXIF, "EXIF 数据"},
    {IDS_PART_XMP, "XMP 数据"},
    {IDS_PART_ICC, "颜色配置文件"},
    {IDS_PART_COMMENT, "注释"},
    {IDS_PART_TEXT, "PNG 文本"},
    {IDS_LOSS_DAMAGED, "已损坏或无效"},
    {IDS_LOSS_OVER_READ_LIMIT, "元数据超过 4 MB 的上限"},
    {IDS_LOSS_FORMAT_LIMIT, "超出此格式能容纳的大小"},
    {IDS_LOSS_CANNOT_SPLIT, "格式有误，无法分到多个 JPEG 段中"},
    {IDS_LOSS_TOO_COMPLEX, "超过 1 MB 或属性过多，无法安全处理"},
    {IDS_IMAGE_INCOMPLETE, "图像文件不完整：约 %1% 的行缺失或已损坏，以灰色补齐。"},
    {IDS_CLI_DAMAGED_REFUSED, "图像文件已损坏，未作处理；加上 --allow-damaged 仍可处理。"},
    {IDS_CLI_ALLOW_DAMAGED, "也处理不完整或已损坏的图像"},
    {IDS_IMAGE_INCOMPLETE_COARSE, "图像文件不完整：画面缺少细节，约 %1% 的行缺得最多。"},
    {IDS_JPEG_BLOCKS_NOT_KEPT, "未保留原 JPEG 的数据块（%1），整张图像按质量 100 重新编码。"},
    {IDS_JPEG_ORIGIN_CHANGED, "原文件在打开后已被更改"},
    {IDS_JPEG_ORIGIN_UNREADABLE, "原文件无法完整读取"},
    {IDS_JPEG_ORIGIN_KIND, "原文件是 CMYK、算术编码、12 位或无损 JPEG"},
    {IDS_JPEG_ORIGIN_MEMORY, "内存不足"},
    {IDS_CLI_JPEG_REENCODE, "JPEG 存为 JPEG 时整张按质量 100 重新编码，而不保留原图未改动的数据块"},
    {IDS_IMAGE_TOO_LARGE, "图像太大，无法打开：%1 × %2 像素需要约 %3 MB 内存，而目前可用的只有约 %4 MB。"},
    {IDS_IMAGE_OVER_LIMIT, "图像太大，无法打开：%1 × %2 像素超过了本程序能处理的 %3 百万像素。"},
    {IDS_OPENING_IMAGE_PERCENT, "正在打开图像… %1%"},
    {IDS_SAVING_IMAGE_PERCENT, "正在保存图像… %1%"},
    {IDS_IMAGE_DAMAGED, "图像文件已损坏或不完整，无法解码。"},
    {IDS_NO_ENCODER, "无法保存为 %1：此安装没有它的编码器。"},
    {IDS_LOSS_NO_PLACE, "此格式没有存放它的位置"},
    {IDS_WEBP_TOO_LARGE, "WebP 图像的宽和高最多为 16383 像素，而此图像为 %1 × %2 像素。"},
    {IDS_BATCH_OUT_DIR, "把每个输入修复后写入这个文件夹，文件名和格式不变；此时所有文件都是输入"},
    {IDS_BATCH_JOBS, "同时修复的文件数（默认：处理器核数）"},
    {IDS_BATCH_OVERWRITE, "覆盖输出文件夹中已有的同名文件"},
    {IDS_BATCH_NO_INPUTS, "--out-dir 需要至少一个输入文件"},
    {IDS_BATCH_NO_DIR, "输出文件夹 %1 不存在"},
    {IDS_BATCH_NOT_A_DIR, "%1 不是文件夹"},
    {IDS_BATCH_SAME_NAME, "%1 和 %2 文件名相同，结果会写到同一个文件"},
    {IDS_BATCH_REPLACES_INPUT, "%1 就在输出文件夹中，结果会替换原图"},
    {IDS_BATCH_BAD_JOBS, "并行数必须是正整数：“%1”"},
    {IDS_BATCH_NEEDS_OUT_DIR, "--jobs 和 --overwrite 只能与 --out-dir 一起使用"},
    {IDS_BATCH_EXISTS, "%1 已存在，未覆盖（要覆盖请加 --overwrite）"},
    {IDS_BATCH_CRASHED, "修复进程意外终止"},
    {IDS_BATCH_NOT_STARTED, "无法启动修复进程"},
    {IDS_BATCH_FAILED, "未写入"},
    {IDS_BATCH_DONE, "已写入 %1 个文件（共 %2 个），用时 %3 秒"},

    {IDS_APP_LANG_IGNORED, "voska：未知的语言“%1”，应为 zh 或 en。"},

    {IDS_GUIDE_LINE, "引导线"},
    {IDS_CLI_LINE, "引导线：沿一条穿过区域的结构（地平线、栏杆、茎）画的折线，修复时先沿它延续该结构；可重复"},
    {IDS_REGION_BAD_LINE, "引导线应写作 X0,Y0,X1,Y1[,X2,Y2...]，至少两个不同的点：“%1”"},
    {IDS_REGION_LINE_MISSES, "引导线“%1”没有经过要修复的区域"},
};

// Builds the lookup table for one language. The texts are decoded into QStrings of their own, so
// the finished table no longer depends on the entries it was built from. An empty span simply
// gives an empty table.
QHash<unsigned, QString> TableOf(std::span<const StringEntry> entries)
{
    QHash<unsigned, QString> map;
    // Inserting a number that is already present replaces its text without any warning: if 137
    // were listed twice, the later entry would win. The literals are read as UTF-8, so the
    // compiler has to store them in that encoding or the Chinese texts come out garbled.
    for (const StringEntry& entry : entries)
        map.insert(entry.id, QString::fromUtf8(entry.text));
    return map;
}

// The table is a local static, built when first asked for rather than at program start, which
// keeps it clear of the initialisation order between source files. C++ runs that initialisation
// once even when several threads arrive together, and nothing changes the table afterwards, so the
// returned reference can be read from different threads without a lock.
const QHash<unsigned, QString>& ChineseTable()
{
    static const QHash<unsigned, QString> table = TableOf(kStrings);
    return table;
}

// Built separately from the Chinese table, so a run that asks for Chinese texts alone does not
// decode the English ones. EnglishStrings is called once, during that first build.
const QHash<unsigned, QString>& EnglishTable()
{
    static const QHash<unsigned, QString> table = TableOf(EnglishStrings());
    return table;
}

} // namespace

// Callers that keep the result, for example as a label, have to ask again after a change of
// language.
QString LoadString(unsigned id)
{
    return LoadString(id, CurrentLanguage());
}

QString LoadString(unsigned id, Language language)
{
    // An absent number yields an empty QString, because value returns a default-constructed one.
    // There is no fallback between the languages: a number found in the Chinese table but not in
    // the English one gives an empty text in English. Any language other than English reads the
    // Chinese table, so a third enumerator would need its own branch here.
    return (language == Language::English ? EnglishTable() : ChineseTable()).value(id);
}

QList<unsigned> StringIds()
{
    // The keys come out in the hash's arbitrary order, which may differ between runs, so sort them
    // where order matters. No number appears twice, even if the array repeated one.
    return ChineseTable().keys();
}

// The fields follow the language in force. For 57601 in Chinese, field 0 is the prompt "打开一个现有的文档"
// and field 1 the tooltip title "打开".
QString ResourceField(unsigned id, int index)
{
    // The split keeps empty parts, and the positions depend on that: IDR_MAINFRAME has two line
    // feeds in a row after its title, so field 1 is empty, field 2 is "Voska" and field 3 the
    // filter name. An index outside the list gives an empty string, as with field 1 of 32782,
    // which has no line feed. An unknown number gives the same, so the caller cannot tell a
    // missing text from an empty field.
    return LoadString(id).split(QLatin1Char('\n')).value(index);
}

} // namespace voska
