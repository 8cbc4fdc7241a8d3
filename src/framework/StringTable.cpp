// The string table: every text exactly as the program shows it.
#include "framework/StringTable.h"

#include <QHash>

namespace voska {
namespace {

struct Entry {
    unsigned id;
    const char* text;
};

const Entry kStrings[] = {
    // Document string: title, document name, new-file name, filter name, filter extensions, type id, type name.
    {IDR_MAINFRAME, "Voska\n\nVoska\n图像文件 (*.jpeg;*.bmp;*.png)\n.jpg;.bmp;.jpeg;.jpe;.jfif;.png\nVoska.文档\nVoska.文档"},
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
    {40250, "画笔"},
    {40251, "扩展"},
    {40252, "大小"},
    {40253, "扩展"},
    {40254, " 像素"},
    {40255, "画笔直径，1 到 200 个图像像素（[ 和 ] 也可改变）"},
    {40256, "扩展命令向外扩展的像素数，1 到 20"},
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
};

} // namespace

QString LoadString(unsigned id)
{
    static const QHash<unsigned, QString> table = [] {
        QHash<unsigned, QString> map;
        for (const Entry& entry : kStrings)
            map.insert(entry.id, QString::fromUtf8(entry.text));
        return map;
    }();
    return table.value(id);
}

QString ResourceField(unsigned id, int index)
{
    return LoadString(id).split(QLatin1Char('\n')).value(index);
}

} // namespace voska
