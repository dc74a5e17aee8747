#pragma once
// The board pictures the serial-linked wizards show beside their elements
// ("splash" pictures): a board drawn over the product's colour with the
// product's name under it, every line of it inside the picture. Drawn here,
// with Qt's painter, so that the pictures are the program's own; the tool
// draw_splash_pictures writes the files of program/resources/Images.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace tdl {

struct SplashPicture {
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 90;
    // Nothing but the background within this many pixels of each edge.
    static constexpr int kMargin = 8;

    QString fileName;     // under Images/
    QString productName;  // the text on the picture
    QColor background;

    // The largest bold font, at most 22 px, in which the name fits between
    // the margins.
    QFont NameFont() const;
    QImage Draw() const;
};

// The three pictures: Wirelyn, Tarn-HD15 and Tarnex-HD15.
const SplashPicture* SplashPictures(int& count);

} // namespace tdl
