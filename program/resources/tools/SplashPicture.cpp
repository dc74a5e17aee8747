/*
 * Paints the pictures from a small table of file name, product name and background colour. Draw
 * fills the background, paints the board in shades derived from it, and sets the name below in the
 * font that NameFont picks. The layout is computed from the size and margin constants, so a change
 * to those moves the board and the text together.
 */
#include "SplashPicture.h"

#include <QFontMetrics>
#include <QPainter>

namespace tdl {

QFont SplashPicture::NameFont() const {
    QFont font("DejaVu Sans");
    font.setBold(true);
    // Tries 22 px downwards until the name is at most 160 - 2 * 8 = 144 px wide. A name that never
    // fits keeps the last size tried, 7 px.
    for (int pixels = 22; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).boundingRect(productName).width() <= kWidth - 2 * kMargin) break;
    }
    return font;
}

QImage SplashPicture::Draw() const {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill must come before any painting.
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // The board: a card with its edge connector and three video connectors.
    const QRect board(kMargin + 14, kMargin, kWidth - 2 * (kMargin + 14), 38);
    painter.setPen(QPen(background.lighter(170), 2));
    painter.setBrush(background.darker(140));
    painter.drawRoundedRect(board, 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 170, 80));
    for (int x = board.left() + 6; x + 3 < board.right() - 6; x += 6)
        painter.drawRect(x, board.bottom() - 5, 3, 4);
    painter.setBrush(background.lighter(190));
    for (int i = 0; i < 3; ++i)
        painter.drawRoundedRect(board.left() + 10 + i * 30, board.top() + 8, 22, 14, 2, 2);

    // The name, centred under the board, inside the margins.
    painter.setPen(Qt::white);
    painter.setFont(NameFont());
    // The board's bottom row is 8 + 38 - 1 = 45, so the text area starts at row 49 and is 33 high,
    // ending 8 rows above the edge.
    const QRect text(kMargin, board.bottom() + 4, kWidth - 2 * kMargin, kHeight - kMargin - board.bottom() - 4);
    painter.drawText(text, Qt::AlignCenter, productName);
    return image;
}

const SplashPicture* SplashPictures(int& count) {
    static const SplashPicture pictures[] = {
        {"WIRELYN_splash.jpg", "Wirelyn", QColor(0x2f, 0x4a, 0x6d)},
        {"Tarn_HD15_splash.jpg", "Tarn-HD15", QColor(0x3b, 0x5e, 0x35)},
        {"Brask_Fnr_splash.jpg", "Tarnex-HD15", QColor(0x6b, 0x3a, 0x2a)},
    };
    // Taken from the array, so a new row needs no other change here. The array is static, so the
    // returned pointer stays valid after the call.
    count = static_cast<int>(sizeof pictures / sizeof pictures[0]);
    return pictures;
}

} // namespace tdl
