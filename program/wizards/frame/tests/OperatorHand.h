#pragma once
// The operator's hand on a wizard window in the widget tests: the window
// shown and active, and clicks sent to the element list and the navigation
// tree where the item stands on screen, as the window system would send them.
#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace tdl::test {

inline void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
}

// The element list's item of that text; nullptr when it shows none.
inline QListWidgetItem* ElementItem(QListWidget& list, const std::string& name) {
    auto found = list.findItems(QString::fromStdString(name), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// A click on an element's icon, scrolled into view first.
inline void ClickElement(QListWidget& list, const std::string& name) {
    QListWidgetItem* item = ElementItem(list, name);
    ASSERT_NE(item, nullptr) << name;
    list.scrollToItem(item);
    QCoreApplication::processEvents();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

// The navigation tree's node of that key (its user data); nullptr when none.
inline QTreeWidgetItem* NodeItem(QTreeWidget& tree, const std::string& key) {
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString().toStdString() == key) return *it;
    return nullptr;
}

inline void ClickNode(QTreeWidget& tree, const std::string& key) {
    QTreeWidgetItem* node = NodeItem(tree, key);
    ASSERT_NE(node, nullptr) << key;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
}

} // namespace tdl::test
