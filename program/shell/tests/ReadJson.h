#pragma once
// A JSON file that a run of the program wrote (the scripted UI's state
// dumps), read as one object; an empty object when it holds none.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include "TindrelRun.h"

namespace tdl::test {

inline QJsonObject ReadJson(const std::filesystem::path& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(TindrelRun::ReadFile(path))).object();
}

} // namespace tdl::test
