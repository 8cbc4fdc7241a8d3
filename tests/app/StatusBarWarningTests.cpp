// What opening and saving could not carry over reaches the main window's status bar and stays there to be read.
#include "AppFixture.h"
#include "HostileFiles.h"
#include "app/StatusBar.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "framework/widgets/WidgetUiServices.h"

#include <QFile>

using namespace voska;

namespace {

// The window's own status bar messages, with the file dialogs answered as the test says.
class AnsweringUi : public CWidgetUiServices {
public:
    QString openPath;
    QString savePath;
    QString AskOpenPath() override { return openPath; }
    QString AskSavePath(const QString&) override { return savePath; }
};

class StatusBarWarnings : public test::AppFixture {
protected:
    ~StatusBarWarnings() override { app.reset(); } // before the interface it uses

    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    }

    QString Message() const { return Frame()->StatusBar()->currentMessage(); }

    void RunCommand(unsigned id)
    {
        Frame()->PostCommand(id);
        QApplication::processEvents();
    }

    AnsweringUi window;
};

QString LossLine(unsigned lineId, unsigned part, unsigned reason)
{
    return LoadString(lineId).arg(LoadString(part), LoadString(reason));
}

} // namespace

TEST_F(StatusBarWarnings, OpeningADamagedFileOrSavingWhatAFormatCannotHoldSaysSoInTheStatusBar)
{
    const QImage photo = test::CoordinateImage(64, 48);
    const QString cut = Write("cut.jpg", test::CutOffJpeg(test::JpegOf(photo), 0.5));
    ASSERT_TRUE(Start({cut}, &window));
    EXPECT_TRUE(Message().startsWith(QStringLiteral("图像文件不完整："))) << qPrintable(Message());
    EXPECT_NE(Doc()->CurrentImage(), nullptr);

    // 文件 > 打开, a file whose profile is not one.
    window.openPath =
        Write("junk-profile.jpg", test::JpegWithMarkers(photo, test::IccMarker(1, 1, QByteArray(500, 'j'))));
    RunCommand(ID_FILE_OPEN);
    EXPECT_EQ(Message(), LossLine(IDS_METADATA_NOT_READ, IDS_PART_ICC, IDS_LOSS_DAMAGED));

    // XMP too large for one JPEG marker and not well-formed, so it cannot be split.
    const QByteArray malformed = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>" + QByteArray(70000, 'm');
    window.openPath = Write(
        "xmp.png",
        test::PngWithChunks(photo, test::PngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + malformed)));
    RunCommand(ID_FILE_OPEN);
    EXPECT_TRUE(Message().isEmpty()) << qPrintable(Message());
    window.savePath = dir.filePath("xmp.jpg");
    RunCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(QFile::exists(window.savePath));
    EXPECT_EQ(Message(), LossLine(IDS_METADATA_NOT_WRITTEN, IDS_PART_XMP, IDS_LOSS_CANNOT_SPLIT));
}
