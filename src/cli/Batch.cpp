// The batch of the command-line fill. Each file is filled by a one-file run of this program in a process of its own:
// the fill's workspace is one per process, so processes side by side share nothing, give each file the bytes of a
// one-file run, and a file that brings its run down stops no other.
#include "cli/Batch.h"

#include "cli/ConsoleUi.h"
#include "cli/TerminalProgress.h"
#include "framework/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace voska {
namespace {

QString OutputPath(const BatchRequest& request, const QString& input)
{
    return QDir(request.outDir).filePath(QFileInfo(input).fileName());
}

// Also through a symbolic or hard link.
bool SameFile(const QString& a, const QString& b)
{
    struct stat first { };
    struct stat second { };
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// Every option but the batch's own, once with every value given: a run reads the last of most, and every --line.
QStringList OneFileArguments(const QCommandLineParser& parser, const BatchOptions& options)
{
    const QStringList batchNames = options.outDir.names() + options.jobs.names() + options.overwrite.names();
    QStringList seen;
    QStringList arguments;
    for (const QString& name : parser.optionNames()) {
        if (batchNames.contains(name) || seen.contains(name))
            continue;
        seen.append(name);
        const QStringList values = parser.values(name);
        if (values.isEmpty())
            arguments.append(QStringLiteral("--") + name);
        // "=" keeps a value that starts with a dash, such as a negative coordinate, a value.
        for (const QString& value : values)
            arguments.append(QStringLiteral("--%1=%2").arg(name, value));
    }
    return arguments;
}

std::optional<QString> FindBatchError(const BatchRequest& request)
{
    if (request.inputs.isEmpty())
        return LoadString(IDS_BATCH_NO_INPUTS);
    const QFileInfo folder(request.outDir);
    if (!folder.exists())
        return LoadString(IDS_BATCH_NO_DIR).arg(request.outDir);
    if (!folder.isDir())
        return LoadString(IDS_BATCH_NOT_A_DIR).arg(request.outDir);
    QHash<QString, QString> inputByName;
    for (const QString& input : request.inputs) {
        const QString name = QFileInfo(input).fileName();
        if (inputByName.contains(name))
            return LoadString(IDS_BATCH_SAME_NAME).arg(inputByName[name], input);
        inputByName.insert(name, input);
        // Not even with --overwrite: the photo itself would be gone.
        if (SameFile(input, OutputPath(request, input)))
            return LoadString(IDS_BATCH_REPLACES_INPUT).arg(input);
    }
    return std::nullopt;
}

// Runs the files' processes, up to `jobs` at a time, and reports on one progress line for all.
class BatchRun {
public:
    explicit BatchRun(const BatchRequest& request)
        : m_request(request)
        , m_progress(request.quiet)
    {
    }

    int Exec()
    {
        QElapsedTimer timer;
        timer.start();
        m_progress.Show(0);
        const qsizetype parallel = std::min<qsizetype>(m_request.jobs, m_request.inputs.size());
        for (qsizetype i = 0; i < parallel; ++i)
            StartNext();
        if (m_running > 0)
            m_loop.exec();
        m_progress.EndLine();
        const qsizetype total = m_request.inputs.size();
        if (!m_request.quiet)
            std::printf("%s\n",
                        LoadString(IDS_BATCH_DONE)
                            .arg(m_written)
                            .arg(total)
                            .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 2)
                            .toLocal8Bit()
                            .constData());
        return m_written == total ? 0 : 1;
    }

private:
    // Starts the next input whose output may be written; one that may not counts as failed at once.
    void StartNext()
    {
        while (m_next < m_request.inputs.size()) {
            const QString& input = m_request.inputs[m_next++];
            const QString output = OutputPath(m_request, input);
            const QFileInfo existing(output);
            if (m_request.overwrite || (!existing.exists() && !existing.isSymLink())) {
                Launch(input, output);
                return;
            }
            Report(input, LoadString(IDS_BATCH_EXISTS).arg(output));
            Count(false);
        }
        if (m_running == 0)
            m_loop.quit();
    }

    void Launch(const QString& input, const QString& output)
    {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess* process = m_processes.back().get();
        process->setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, [this, process, input](int code, QProcess::ExitStatus status) {
            const bool written = status == QProcess::NormalExit && code == 0;
            const bool reported = ReportMessages(input, process->readAllStandardError());
            if (status == QProcess::CrashExit)
                Report(input, LoadString(IDS_BATCH_CRASHED));
            else if (!written && !reported)
                Report(input, LoadString(IDS_BATCH_FAILED));
            Finished(written);
        });
        QObject::connect(process, &QProcess::errorOccurred, [this, input](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            Report(input, LoadString(IDS_BATCH_NOT_STARTED));
            Finished(false);
        });
        ++m_running;
        process->start(QCoreApplication::applicationFilePath(),
                       m_request.fillArguments
                           + QStringList {QStringLiteral("--quiet"), QStringLiteral("--"), input, output});
    }

    void Finished(bool written)
    {
        --m_running;
        Count(written);
        StartNext();
    }

    void Count(bool written)
    {
        ++m_done;
        m_written += written ? 1 : 0;
        m_progress.Show(int(m_done * 100 / m_request.inputs.size()));
    }

    // Each line the run printed, with its input named after the program's name; whether there was any.
    bool ReportMessages(const QString& input, const QByteArray& messages)
    {
        const QString ownPrefix = QCoreApplication::applicationName() + QStringLiteral(": ");
        bool any = false;
        for (const QString& line : QString::fromLocal8Bit(messages).split(QLatin1Char('\n'))) {
            if (line.trimmed().isEmpty())
                continue;
            Report(input, line.startsWith(ownPrefix) ? line.mid(ownPrefix.size()) : line);
            any = true;
        }
        return any;
    }

    void Report(const QString& input, const QString& message)
    {
        m_progress.EndLine();
        PrintError(QStringLiteral("%1: %2").arg(input, message));
    }

    const BatchRequest& m_request;
    TerminalProgress m_progress;
    QEventLoop m_loop;
    std::vector<std::unique_ptr<QProcess>> m_processes; // kept to the end: one may not be deleted in its own signal
    qsizetype m_next = 0;
    qsizetype m_done = 0;
    qsizetype m_written = 0;
    int m_running = 0;
};

} // namespace

BatchOptions::BatchOptions()
    : outDir(QStringLiteral("out-dir"), LoadString(IDS_BATCH_OUT_DIR), QStringLiteral("DIR"))
    , jobs(QStringLiteral("jobs"), LoadString(IDS_BATCH_JOBS), QStringLiteral("N"))
    , overwrite(QStringLiteral("overwrite"), LoadString(IDS_BATCH_OVERWRITE))
{
}

std::optional<BatchRequest> ReadBatchRequest(const QCommandLineParser& parser, const BatchOptions& options,
                                             QString* error)
{
    if (!parser.isSet(options.outDir)) {
        if (parser.isSet(options.jobs) || parser.isSet(options.overwrite))
            *error = LoadString(IDS_BATCH_NEEDS_OUT_DIR);
        return std::nullopt;
    }
    BatchRequest request;
    request.outDir = parser.value(options.outDir);
    request.inputs = parser.positionalArguments();
    request.overwrite = parser.isSet(options.overwrite);
    request.quiet = parser.isSet(QStringLiteral("quiet"));
    request.jobs = QThread::idealThreadCount();
    if (parser.isSet(options.jobs)) {
        bool ok = false;
        request.jobs = parser.value(options.jobs).toInt(&ok);
        if (!ok || request.jobs < 1) {
            *error = LoadString(IDS_BATCH_BAD_JOBS).arg(parser.value(options.jobs));
            return std::nullopt;
        }
    }
    request.fillArguments = OneFileArguments(parser, options);
    if (const std::optional<QString> problem = FindBatchError(request)) {
        *error = *problem;
        return std::nullopt;
    }
    return request;
}

int RunBatch(const BatchRequest& request)
{
    return BatchRun(request).Exec();
}

} // namespace voska
