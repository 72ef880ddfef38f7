// libFuzzer target: any bytes as the ".values" file of a key of the registry stand-in, read through
// the registry's own calls. Whatever was read must survive the file being written back when
// another value of the key changes.
#include "automation/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

using automation::Hive;
using automation::Registry;
using automation::RegValue;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_registry: %s\n", what);
        std::abort();
    }
}

const Hive kHive = Hive::CurrentUser;
const QString kKey = QStringLiteral("Software\\Fuzz");
// A name that needs escaping on every count: a tab, a line break, a percent sign.
const QString kAdded = QStringLiteral("added\t%0A\n");

// Removed again when the run ends. In memory where there is a file system for it: every change of
// a value syncs its file to disk, which would make each input cost a disk write.
QTemporaryDir& root() {
    static QTemporaryDir dir((QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                 : QDir::tempPath()) +
                             QStringLiteral("/fuzz-registry-XXXXXX"));
    return dir;
}

QString valuesFile() {
    return root().path() + QStringLiteral("/") + Registry::hiveName(kHive) + QStringLiteral("/Software/Fuzz/.values");
}

bool sameValue(const RegValue& a, const RegValue& b) {
    return a.kind == b.kind && (a.kind == RegValue::Kind::Dword ? a.number == b.number : a.text == b.text);
}

// Every value of the key by lower-case name, as the registry reads them.
std::map<QString, std::pair<QString, RegValue>> readAll(const Registry& reg) {
    std::map<QString, std::pair<QString, RegValue>> out;
    for (const QString& name : reg.valueNames(kHive, kKey)) {
        const auto v = reg.value(kHive, kKey, name);
        check(v.has_value(), "a listed value cannot be read");
        check(out.emplace(name.toLower(), std::pair(name, *v)).second, "a name listed twice");
        (void)reg.stringValue(kHive, kKey, name);
    }
    return out;
}

void checkSame(const std::map<QString, std::pair<QString, RegValue>>& a,
               const std::map<QString, std::pair<QString, RegValue>>& b, const char* what) {
    check(a.size() == b.size(), what);
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        check(i->first == j->first && i->second.first == j->second.first &&
                  sameValue(i->second.second, j->second.second),
              what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check(root().isValid(), "no temporary folder");
    Registry reg(root().path());
    check(reg.createKey(kHive, kKey), "the key cannot be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(valuesFile());
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the values file cannot be written");
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
              "the values file cannot be written");
    }
    Registry reg(root().path());
    auto before = readAll(reg);
    before.erase(kAdded.toLower());

    check(reg.setDword(kHive, kKey, kAdded, 7), "a value cannot be added");
    auto withAdded = readAll(reg);
    const auto added = withAdded.find(kAdded.toLower());
    check(added != withAdded.end() && added->second.first == kAdded &&
              added->second.second.kind == RegValue::Kind::Dword && added->second.second.number == 7,
          "the added value reads back otherwise");
    withAdded.erase(added);
    checkSame(before, withAdded, "adding a value changed the others");

    check(reg.deleteValue(kHive, kKey, kAdded), "a value cannot be deleted");
    checkSame(before, readAll(reg), "deleting a value changed the others");
    return 0;
}
