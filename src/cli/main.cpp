// voska-fill: removes a region from a photo without a window, with the same document, selection and fill code.
#include "cli/ConsoleUi.h"
#include "cli/RegionArguments.h"
#include "cli/TerminalProgress.h"
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QCoreApplication>

#include <cstdio>

using namespace voska;

namespace {

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

struct Arguments {
    QString input;
    QString output;
    RegionRequest region;
    std::optional<std::uint64_t> seed;
    fill::FillMethod method = fill::FillMethod::Standard;
    bool quiet = false;
    bool stripMetadata = false;
};

int Usage(const QString& problem)
{
    PrintError(problem);
    std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("用法见 %1 --help (see --help for usage)")
                                          .arg(QCoreApplication::applicationName())));
    return UsageError;
}

// Parses the command line; returns an exit code when the program should end right away.
std::optional<int> Parse(QCoreApplication& app, Arguments* arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "从照片中去除一个区域：区域内的每个像素由源区域中周围最相配的像素替换。\n"
        "Removes a region from a photo, filling it from the surrounding source area."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("要修复的图像 (image to retouch)"));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("结果图像，格式取决于扩展名 (result; format by extension)"));
    const QCommandLineOption rect(QStringLiteral("rect"), QStringLiteral("矩形区域 (rectangle region)"), QStringLiteral("X,Y,W,H"));
    const QCommandLineOption polygon(QStringLiteral("polygon"), QStringLiteral("多边形区域，自动闭合 (polygon region, closed automatically)"), QStringLiteral("X1,Y1,X2,Y2,..."));
    const QCommandLineOption mask(QStringLiteral("mask"), QStringLiteral("遮罩图像：非黑色像素为区域 (mask image: non-black pixels are the region)"), QStringLiteral("FILE"));
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("源区域，代替默认源区域 (source area instead of the default)"), QStringLiteral("X,Y,W,H"));
    const QCommandLineOption grow(QStringLiteral("grow"), QStringLiteral("把区域向外扩展 N 个像素（1 到 20），连同边缘的光晕 (grow the region by N pixels, 1 to 20)"), QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("随机种子，相同种子得到相同结果 (random seed)"), QStringLiteral("N"));
    const QCommandLineOption method(QStringLiteral("method"),
        QStringLiteral("修复方法：standard（标准，默认）或 fine（精细，较慢）(fill method: standard, the default, or fine, slower)"),
        QStringLiteral("standard|fine"), QStringLiteral("standard"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("不显示进度 (no progress output)"));
    parser.addOptions({rect, polygon, mask, source, grow, seed, method, quiet, strip});

    if (!parser.parse(app.arguments()))
        return Usage(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", parser.helpText().toLocal8Bit().constData());
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("voska-fill %s\n", qPrintable(app.applicationVersion()));
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return Usage(QStringLiteral("需要输入和输出两个文件 (INPUT and OUTPUT are required)"));
    arguments->input = positional[0];
    arguments->output = positional[1];
    arguments->quiet = parser.isSet(quiet);
    arguments->stripMetadata = parser.isSet(strip);

    const int regions = int(parser.isSet(rect)) + int(parser.isSet(polygon)) + int(parser.isSet(mask));
    if (regions != 1)
        return Usage(QStringLiteral("请给出 --rect、--polygon 或 --mask 中的一个 (exactly one region option)"));
    QString error;
    RegionRequest& region = arguments->region;
    if (parser.isSet(rect)) {
        const auto r = ParseRectangle(parser.value(rect), &error);
        if (!r)
            return Usage(error);
        region.kind = RegionRequest::Kind::Rectangle;
        region.rectangle = *r;
    } else if (parser.isSet(polygon)) {
        const auto points = ParsePolygon(parser.value(polygon), &error);
        if (!points)
            return Usage(error);
        region.kind = RegionRequest::Kind::Polygon;
        region.polygon = *points;
    } else {
        region.kind = RegionRequest::Kind::Mask;
        region.maskPath = parser.value(mask);
    }
    if (parser.isSet(source)) {
        region.source = ParseRectangle(parser.value(source), &error);
        if (!region.source)
            return Usage(error);
    }
    if (parser.isSet(grow)) {
        const auto pixels = ParseGrow(parser.value(grow), &error);
        if (!pixels)
            return Usage(error);
        region.grow = *pixels;
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        arguments->seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return Usage(QStringLiteral("种子必须是非负整数 (the seed must be a non-negative integer)"));
    }
    const QString methodName = parser.value(method);
    if (methodName == QStringLiteral("fine"))
        arguments->method = fill::FillMethod::Fine;
    else if (methodName != QStringLiteral("standard"))
        return Usage(QStringLiteral("方法必须是 standard 或 fine (the method must be standard or fine)"));
    return std::nullopt;
}

int Run(const Arguments& arguments)
{
    ConsoleUi ui;
    CVoskaDoc doc(ui);
    if (!doc.OpenDocumentFile(arguments.input))
        return Failure;
    QString error;
    if (!ApplyRegion(doc, arguments.region, &error)) {
        PrintError(error);
        return Failure;
    }
    if (arguments.stripMetadata)
        doc.m_metadata = {};
    // The fill works on the opened picture itself: without undo, a history copy would only double the memory.

    TerminalProgress progress(arguments.quiet);
    FillJobOptions options;
    options.seed = arguments.seed;
    options.method = arguments.method;
    QElapsedTimer timer;
    timer.start();
    const FillJobResult result = FillRegion(doc, progress, options);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (result.outcome != FillJobOutcome::Filled) {
        PrintError(DescribeFillOutcome(result.outcome));
        return Failure;
    }
    if (!doc.OnSaveDocument(arguments.output))
        return Failure;
    if (!arguments.quiet)
        std::printf("已修复 %lld 个像素，用时 %.2f 秒（每秒 %.0f 像素）\n", static_cast<long long>(result.filledCount), seconds,
            seconds > 0 ? double(result.filledCount) / seconds : 0.0);
    return Success;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voska-fill"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOSKA_VERSION));
    Arguments arguments;
    if (const auto exit = Parse(app, &arguments))
        return *exit;
    return Run(arguments);
}
