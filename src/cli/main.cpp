// voska-fill: removes a region from a photo without a window, with the same document, selection and fill code.
#include "cli/Batch.h"
#include "cli/ConsoleUi.h"
#include "cli/RegionArguments.h"
#include "cli/TerminalProgress.h"
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "framework/Language.h"
#include "framework/StringTable.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QSettings>
#include <QTranslator>

#include <cstdio>
#include <memory>

using namespace voska;

namespace {

// Parse yields Success for help and version and UsageError for a bad command line, while Run
// yields Failure for everything that goes wrong once the command line has been accepted.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// Parse fills this and Run only reads it. When `batch` is set, main hands that member alone to
// RunBatch and Run is not called.
struct Arguments {
    QString input;
    QString output;
    RegionRequest region;
    // Empty when no --seed was given, which keeps an explicit seed of 0 distinct from none.
    std::optional<std::uint64_t> seed;
    fill::FillMethod method = fill::FillMethod::Standard;
    bool quiet = false;
    bool stripMetadata = false;
    bool allowDamaged = false;
    bool jpegReencode = false;
    std::optional<BatchRequest> batch;
};

// Returns the exit code, so that Parse can report a problem and end in one statement.
int Usage(const QString& problem)
{
    PrintError(problem);
    std::fprintf(stderr, "%s\n", qPrintable(LoadString(IDS_CLI_SEE_HELP).arg(QCoreApplication::applicationName())));
    return UsageError;
}

// The value of --lang, looked for before the other options so that their help and errors are in that language.
QString LanguageArgument(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After a bare "--" everything is positional, so a later "--lang" would be a file name and
        // must not be taken for the option.
        if (argument == QLatin1String("--"))
            break;
        // Both spellings are handled: "--lang=en" is cut after its 7 leading characters, "--lang
        // en" takes the next argument. A "--lang" in last place has no value and falls through to
        // the empty result.
        if (argument.startsWith(QLatin1String("--lang=")))
            return argument.mid(7);
        if (argument == QLatin1String("--lang") && i + 1 < arguments.size())
            return arguments[i + 1];
    }
    return {};
}

// Parses the command line; returns an exit code when the program should end right away.
std::optional<int> Parse(QCoreApplication& app, Arguments* arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(LoadString(IDS_CLI_DESCRIPTION));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT"), LoadString(IDS_CLI_INPUT));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"), LoadString(IDS_CLI_OUTPUT));
    const QCommandLineOption rect(QStringLiteral("rect"), LoadString(IDS_CLI_RECT), QStringLiteral("X,Y,W,H"));
    const QCommandLineOption polygon(QStringLiteral("polygon"), LoadString(IDS_CLI_POLYGON), QStringLiteral("X1,Y1,X2,Y2,..."));
    const QCommandLineOption mask(QStringLiteral("mask"), LoadString(IDS_CLI_MASK), QStringLiteral("FILE"));
    const QCommandLineOption source(QStringLiteral("source"), LoadString(IDS_CLI_SOURCE), QStringLiteral("X,Y,W,H"));
    const QCommandLineOption grow(QStringLiteral("grow"), LoadString(IDS_CLI_GROW), QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"), LoadString(IDS_CLI_SEED), QStringLiteral("N"));
    // The default makes value() return "standard" when the option is absent, so the check of the
    // method name below needs no isSet.
    const QCommandLineOption method(QStringLiteral("method"), LoadString(IDS_CLI_METHOD), QStringLiteral("standard|fine"),
        QStringLiteral("standard"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), LoadString(IDS_CLI_QUIET));
    const QCommandLineOption strip(QStringLiteral("strip-metadata"), LoadString(IDS_CLI_STRIP));
    const QCommandLineOption allowDamaged(QStringLiteral("allow-damaged"), LoadString(IDS_CLI_ALLOW_DAMAGED));
    const QCommandLineOption jpegReencode(QStringLiteral("jpeg-reencode"), LoadString(IDS_CLI_JPEG_REENCODE));
    const QCommandLineOption line(QStringLiteral("line"), LoadString(IDS_CLI_LINE), QStringLiteral("X0,Y0,X1,Y1[,X2,Y2...]"));
    const QCommandLineOption language(QStringLiteral("lang"), LoadString(IDS_CLI_LANG), QStringLiteral("zh|en"));
    parser.addOptions(
        {rect, polygon, mask, source, grow, line, seed, method, quiet, strip, allowDamaged, jpegReencode, language});
    // The same object registers the batch options and is later given to ReadBatchRequest, which
    // needs it to find them in the parser.
    const BatchOptions batch;
    parser.addOptions({batch.outDir, batch.jobs, batch.overwrite});

    // Unlike process(), parse() neither prints nor exits by itself. Errors can therefore go
    // through Usage with its exit code, but help and version have to be answered by hand below.
    if (!parser.parse(app.arguments()))
        return Usage(parser.errorText());
    // main has already chosen a language from the raw arguments without complaining about a bad
    // name. The complaint is made here, ahead of help, so a wrong name is reported even together
    // with --help.
    if (parser.isSet(language) && !ParseLanguageName(parser.value(language)))
        return Usage(LoadString(IDS_CLI_BAD_LANG).arg(parser.value(language)));
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", parser.helpText().toLocal8Bit().constData());
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("voska-fill %s\n", qPrintable(app.applicationVersion()));
        return Success;
    }
    QString error;
    arguments->batch = ReadBatchRequest(parser, batch, &error);
    // The error text is tested rather than the returned optional, because an empty request without
    // an error simply means an ordinary run on one picture.
    if (!error.isEmpty())
        return Usage(error);
    const QStringList positional = parser.positionalArguments();
    if (!arguments->batch && positional.size() != 2)
        return Usage(LoadString(IDS_CLI_NEED_FILES));
    // value() gives an empty string for an index past the end, so a batch with fewer than two
    // positional arguments is no problem here.
    arguments->input = positional.value(0);
    arguments->output = positional.value(1);
    arguments->quiet = parser.isSet(quiet);
    arguments->stripMetadata = parser.isSet(strip);
    arguments->allowDamaged = parser.isSet(allowDamaged);
    arguments->jpegReencode = parser.isSet(jpegReencode);

    // Each option counts as 0 or 1, so both none and several are refused: --rect together with
    // --mask gives 2. This also holds for a batch.
    const int regions = int(parser.isSet(rect)) + int(parser.isSet(polygon)) + int(parser.isSet(mask));
    if (regions != 1)
        return Usage(LoadString(IDS_CLI_ONE_REGION));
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
        // An empty `source` stands for "use the default area", so a failed parse must return here
        // or it would pass for an option that was not given.
        if (!region.source)
            return Usage(error);
    }
    if (parser.isSet(grow)) {
        const auto pixels = ParseGrow(parser.value(grow), &error);
        if (!pixels)
            return Usage(error);
        region.grow = *pixels;
    }
    // --line may be repeated; values() returns every occurrence, and an empty list when there is
    // none.
    for (const QString& text : parser.values(line)) {
        const auto points = ParseGuideLine(text, &error);
        if (!points)
            return Usage(error);
        region.guideLines.push_back(*points);
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        // The text must be a whole decimal number that fits 64 bits; otherwise `ok` is false and
        // the run ends before a picture is opened.
        arguments->seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return Usage(LoadString(IDS_CLI_BAD_SEED));
    }
    // The comparison is exact, so "Fine" is refused. "standard" needs no assignment because
    // Arguments starts with it.
    const QString methodName = parser.value(method);
    if (methodName == QStringLiteral("fine"))
        arguments->method = fill::FillMethod::Fine;
    else if (methodName != QStringLiteral("standard"))
        return Usage(LoadString(IDS_CLI_BAD_METHOD));
    return std::nullopt;
}

int Run(const Arguments& arguments)
{
    // Declared before the document that is built on it, so it is destroyed after it.
    ConsoleUi ui(arguments.quiet);
    CVoskaDoc doc(ui);
    const QSettings settings(QStringLiteral("Dovlek"), QStringLiteral("Voska"));
    // --jpeg-reencode can only turn block keeping off. Without it the stored setting decides.
    doc.SetKeepJpegBlocks(!arguments.jpegReencode && KeepJpegBlocksSetting(settings));
    if (!doc.OpenDocumentFile(arguments.input))
        return Failure;
    // A photo with grey rows in it is not what the user meant to publish: they must ask for it.
    if (doc.m_damaged && !arguments.allowDamaged) {
        PrintError(LoadString(IDS_CLI_DAMAGED_REFUSED));
        return Failure;
    }
    QString error;
    // This has to follow opening, since the region is checked against the picture, and precede
    // FillRegion, which works from the masks built here.
    if (!ApplyRegion(doc, arguments.region, &error)) {
        PrintError(error);
        return Failure;
    }
    if (arguments.stripMetadata)
        doc.StripMetadata();
    // The fill works on the opened picture itself: without undo, a history copy would only double the memory.

    TerminalProgress progress(arguments.quiet);
    FillJobOptions options;
    options.seed = arguments.seed;
    options.method = arguments.method;
    QElapsedTimer timer;
    // The clock covers the fill alone; opening, mask building and saving stay out of the reported
    // time and rate.
    timer.start();
    const FillJobResult result = FillRegion(doc, progress, options);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Saving comes only after this check, so a fill with any other outcome never reaches
    // OnSaveDocument.
    if (result.outcome != FillJobOutcome::Filled) {
        PrintError(DescribeFillOutcome(result.outcome));
        return Failure;
    }
    // The masks have served; their memory goes to the JPEG encoder, which holds every coefficient of the picture.
    doc.m_targetMask.reset();
    doc.m_sourceMask.reset();
    if (!doc.OnSaveDocument(arguments.output))
        return Failure;
    // The summary goes to standard output while progress goes to standard error, so the two can be
    // redirected apart. Each arg() replaces the lowest numbered marker left, so the order must
    // stay count, seconds, pixels per second: 50000 pixels in 2.5 s give 50000, 2.50 and 20000. A
    // time of zero yields a rate of 0 instead of a division by zero.
    if (!arguments.quiet)
        std::printf("%s\n", LoadString(IDS_CLI_FILLED)
                                .arg(result.filledCount)
                                .arg(seconds, 0, 'f', 2)
                                .arg(seconds > 0 ? double(result.filledCount) / seconds : 0.0, 0, 'f', 0)
                                .toLocal8Bit()
                                .constData());
    return Success;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Usage reads this name back for its hint about the help.
    QCoreApplication::setApplicationName(QStringLiteral("voska-fill"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOSKA_VERSION));
    // The same choice as the window's: --lang, then the setting, then the locale.
    const QSettings settings(QStringLiteral("Dovlek"), QStringLiteral("Voska"));
    const Language language = ChooseLanguage(ParseLanguageName(LanguageArgument(app.arguments())),
        settings.value(QStringLiteral("Workspace/Language")).toString());
    // Must come before Parse, which loads the option descriptions and error texts as it runs.
    SetLanguage(language);
    const std::unique_ptr<QTranslator> qtTranslation = LoadQtTranslation(language);
    // installTranslator does not take ownership; the pointer above keeps the translator alive
    // until main returns, and being declared after `app` it is destroyed first.
    if (qtTranslation)
        QCoreApplication::installTranslator(qtTranslation.get());
    Arguments arguments;
    // The optional is tested, not the number in it, so Success, which is 0, also ends the program
    // after help or version.
    if (const auto exit = Parse(app, &arguments))
        return *exit;
    return arguments.batch ? RunBatch(*arguments.batch) : Run(arguments);
}
