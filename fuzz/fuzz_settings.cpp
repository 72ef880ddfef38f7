// libFuzzer target: any bytes as the settings file (Vorrel.ini) or a saved view, both read by
// SettingsList, through every reader the main window applies to their values. Whatever was read
// must write back and read again as the same lines, and a list value as the same items.
#include "dm/SettingsList.h"
#include "dm/SortKey.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_settings: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsList list;
    list.setBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    QStringList keys;
    for (const QString& line : list.lines()) {
        check(!line.contains(u'\r') && !line.contains(u'\n'), "a line holds a line break");
        const qsizetype eq = line.indexOf(u'=');
        // The window reads a few dozen keys; so many are enough here, and keep each input fast.
        if (eq >= 0 && keys.size() < 64)
            keys << line.left(eq);
    }
    for (const QString& key : std::as_const(keys)) {
        (void)list.flag(key);
        (void)list.integer(key, 0);
        (void)list.switchValue(key, false);
        const QStringList items = list.quotedList(key);
        check(SettingsList::parseQuotedList(SettingsList::formatQuotedList(items)) == items,
              "a list written back reads as other items");
    }
    for (const QString& key : list.unreadableKeys())
        check(keys.contains(key, Qt::CaseInsensitive), "a key reported unreadable that the file does not hold");

    // The sort list of a view builds every task's key; no key may outgrow the room made for it.
    const SortKeyBuilder sortKey(list.quotedList(QStringLiteral("SortFields"), SettingsList::kSortFieldLimits));
    const QString key = sortKey.key(QStringLiteral("A title longer than the fifty characters a key keeps of it"),
                                    3, 1, QStringLiteral("Someone"), 45000, 0, 46000.5, true);
    check(key.size() <= sortKey.maxLength(), "a sort key longer than its room");

    SettingsList again;
    again.setBytes(list.toBytes());
    check(again.lines() == list.lines(), "the settings read back as other lines");

    // Changing one value carries every other line along unchanged.
    if (!keys.isEmpty()) {
        const QString& first = keys.first();
        SettingsList changed = list;
        changed.setQuotedList(first, changed.quotedList(first));
        check(changed.quotedList(first) == list.quotedList(first), "a list stored back reads as other items");
        for (const QString& key : std::as_const(keys))
            if (key.compare(first, Qt::CaseInsensitive) != 0)
                check(changed.value(key) == list.value(key), "storing one value changed another");
    }
    return 0;
}
