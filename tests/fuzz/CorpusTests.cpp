// Every corpus and crash input of every fuzz target, run once, so that what the fuzzers found stays fixed.
#include "FuzzTargets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace voska::fuzz;

namespace {

// Replays stored inputs through the fuzz targets as ordinary GoogleTest cases, one per entry of
// kFuzzTargets. A case reads the files of its target's corpus and crashes folders in name order
// and hands the bytes to the target's run function.
class FuzzCorpus : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzCorpus, EveryInputRunsCleanly)
{
    const FuzzTarget target = GetParam();
    int inputs = 0;
    for (const char* kind : {"corpus", "crashes"}) {
        const QDir folder(QStringLiteral(VOSKA_FUZZ_DIR "/%1/%2").arg(kind, target.name));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray bytes = file.readAll();
            SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(kind, target.name, name).toStdString());
            target.run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    }
    // entryList gives an empty list for a folder that does not exist, so without this check a
    // wrong path would pass with nothing run.
    EXPECT_GT(inputs, 0) << "no inputs for " << target.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(kFuzzTargets),
    [](const testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

} // namespace
