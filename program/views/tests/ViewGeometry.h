#pragma once
// Checks of the advanced view's geometry as the scripted UI's @dump reports
// it (RegisterViewActions): what the operator sees of the column headings and
// of the rows, in the window's own coordinates.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace tdl::test {

inline int At(const QJsonValue& rect, int i) { return rect.toArray()[i].toInt(); }

// Every heading is seen whole, begins where its column of the rows begins,
// ends before the next column (the last inside the window) and stands above
// the rows.
inline void ExpectHeadingsOverTheirColumns(const QJsonObject& geometry) {
    const QStringList texts = {"Address", "Name", "Bit(s) 7:0", "Hex"};
    const QJsonArray headings = geometry["headings"].toArray();
    const QJsonArray columns = geometry["columns"].toArray();
    ASSERT_EQ(headings.size(), texts.size());
    ASSERT_EQ(columns.size(), texts.size());
    const int windowWidth = At(geometry["window"], 0);
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        const QJsonObject heading = headings[i].toObject();
        const QJsonValue rect = heading["rect"];
        const int textWidth = heading["textWidth"].toInt();
        EXPECT_EQ(heading["text"].toString(), texts[i]);
        EXPECT_TRUE(heading["visible"].toBool());
        EXPECT_GE(heading["shownWidth"].toInt(), textWidth) << "the whole text is seen";
        EXPECT_EQ(At(rect, 0), At(columns[i], 0)) << "begins over its column";
        const int end = i + 1 < texts.size() ? At(columns[i + 1], 0) : windowWidth;
        EXPECT_LE(At(rect, 0) + textWidth, end) << "ends before the next column";
        EXPECT_LE(At(rect, 1) + At(rect, 3), At(geometry["display"], 1)) << "above the rows";
    }
}

} // namespace tdl::test
