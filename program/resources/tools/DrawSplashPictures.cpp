// draw_splash_pictures <folder>: writes the board pictures of the
// serial-linked wizards into the folder (program/resources/Images).
#include "SplashPicture.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Must exist before any font is measured or text painted. It also takes Qt's own options out
    // of argc, so the count below sees only the folder.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_splash_pictures <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int count = 0;
    const tdl::SplashPicture* pictures = tdl::SplashPictures(count);
    for (int i = 0; i < count; ++i) {
        const QString path = folder.filePath(pictures[i].fileName);
        // The first failure ends the run with 1; pictures saved before it stay in the folder.
        if (!pictures[i].Draw().save(path, "JPG", 95)) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
