// The board pictures shipped in program/resources/Images: each product has
// its own, and everything on it (the board and the product's name) lies
// inside the picture, clear of its edges.
#include "SplashPicture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QImage>

#include <cstdlib>
#include <set>

namespace tdl {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Close to the colour, as a JPEG keeps a flat area.
bool Near(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) <= 24 && std::abs(qGreen(pixel) - colour.green()) <= 24 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 24;
}

class SplashPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "resources_pictures_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    }
};

TEST_F(SplashPictureTest, EachProductHasAPictureOfItsOwnWithEverythingClearOfTheEdges) {
    int count = 0;
    const SplashPicture* pictures = SplashPictures(count);
    ASSERT_EQ(count, 3);
    std::set<QByteArray> seen;
    for (int i = 0; i < count; ++i) {
        const SplashPicture& p = pictures[i];
        SCOPED_TRACE(p.fileName.toStdString());
        const QString path = QString(TINDREL_IMAGES_DIR) + "/" + p.fileName;
        const QByteArray bytes = Bytes(path);
        ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
        EXPECT_TRUE(seen.insert(bytes).second) << "a byte copy of another product's picture";
        const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(SplashPicture::kWidth, SplashPicture::kHeight));
        // A strip along every edge holds only the background: no letter and
        // no part of the board is cut off by the picture's edge.
        const int strip = SplashPicture::kMargin - 2;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool inStrip = x < strip || x >= image.width() - strip || y < strip || y >= image.height() - strip;
                if (inStrip && !Near(image.pixel(x, y), p.background)) ++outside;
            }
        EXPECT_EQ(outside, 0);
        // The name is written: white letters under the board.
        int white = 0;
        for (int y = image.height() / 2; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) white += Near(image.pixel(x, y), Qt::white) ? 1 : 0;
        EXPECT_GT(white, 100);
    }
}

TEST_F(SplashPictureTest, TheNameIsSetInAFontThatFitsBetweenTheMargins) {
    int count = 0;
    const SplashPicture* pictures = SplashPictures(count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(pictures[i].productName.toStdString());
        const QFont font = pictures[i].NameFont();
        EXPECT_GE(font.pixelSize(), 12) << "still readable";
        EXPECT_LE(QFontMetrics(font).boundingRect(pictures[i].productName).width(),
                  SplashPicture::kWidth - 2 * SplashPicture::kMargin);
    }
}

} // namespace
} // namespace tdl
