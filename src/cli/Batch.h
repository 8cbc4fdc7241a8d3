// One region filled in many photos (--out-dir): the batch's arguments and its run.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>

namespace voska {

// The options that only a batch takes.
struct BatchOptions {
    BatchOptions();
    QCommandLineOption outDir;
    QCommandLineOption jobs;
    QCommandLineOption overwrite;
};

struct BatchRequest {
    QString outDir;
    QStringList inputs;
    int jobs = 1;
    bool overwrite = false;
    bool quiet = false;
    QStringList fillArguments; // the command line's other options, as each file's run gets them
};

// The batch the parsed command line asks for; none when it asks for one file, or when `error` is set because
// the batch's arguments are wrong.
std::optional<BatchRequest> ReadBatchRequest(const QCommandLineParser& parser, const BatchOptions& options,
                                             QString* error);

// Fills every input, up to `jobs` at a time; the program's exit code.
int RunBatch(const BatchRequest& request);

} // namespace voska
