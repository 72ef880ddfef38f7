/*
 * Tests SettingsList without a GUI: finding keys regardless of case, replacing and deleting lines,
 * reading every kind of line end, loading and saving files with their failures, the flag, integer
 * and switch readers, and quoted comma lists with their bounds. The anonymous-namespace helpers
 * build a list from text and read or write files directly, so checks on saved files do not depend
 * on SettingsList's own file code. Each test builds its own list, and those that touch disk work
 * inside a QTemporaryDir.
 */
#include "dm/SettingsList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

SettingsList fromText(const QString& text) {
    SettingsList list;
    list.setText(text);
    return list;
}

// A file that cannot be opened returns "<unreadable>", so a comparison fails instead of matching
// an expected empty result.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Returns true only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each slot pairs with a _data slot whose rows QTest feeds in through QFETCH.
class TestSettingsList : public QObject {
    Q_OBJECT

  private slots:
    void lookup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        QTest::newRow("case-insensitive") << "Color=red\r\n"
                                          << "COLOR" << true << "red";
        // Matching ignores case: "x=0" is passed over and "key=1" wins over the later "KEY=2".
        QTest::newRow("first match wins") << "x=0\r\nkey=1\r\nKEY=2\r\n"
                                          << "Key" << true << "1";
        QTest::newRow("value holds =") << "Filter=a=b=\r\n"
                                       << "filter" << true << "a=b=";
        // "Color" with no '=' is not a key with an empty value, and "Color2" is a different key.
        QTest::newRow("line without = never matches") << "Color\r\nColor2=x\r\n"
                                                      << "Color" << false << "";
        QTest::newRow("key is not a prefix") << "Colors=red\r\n"
                                             << "Color" << false << "";
        // The first matching line decides even when its value is empty: contains() is true and the
        // later "red" is never reached.
        QTest::newRow("blank value line") << "Color=\r\nColor=red\r\n"
                                          << "Color" << true << "";
        QTest::newRow("missing") << "a=1\r\n"
                                 << "b" << false << "";
    }
    void lookup() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, value);
        const SettingsList list = fromText(text);
        QCOMPARE(list.contains(key), found);
        QCOMPARE(list.value(key), value);
    }

    void setValue_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("after");
        // The line keeps its place but takes the spelling "B" of the key passed in; the value may
        // itself hold '='.
        QTest::newRow("replace in place") << "a=1\r\nb=2\r\nc=3\r\n"
                                          << "B"
                                          << "x=y"
                                          << "a=1\r\nB=x=y\r\nc=3\r\n";
        QTest::newRow("only the first duplicate") << "b=1\r\nb=2\r\n"
                                                  << "b"
                                                  << "9"
                                                  << "b=9\r\nb=2\r\n";
        // A key not present is appended after the last line, past lines without '='.
        QTest::newRow("append") << "junk\r\na=1\r\n"
                                << "b"
                                << "2"
                                << "junk\r\na=1\r\nb=2\r\n";
        QTest::newRow("empty deletes") << "a=1\r\nb=2\r\nc=3\r\n"
                                       << "b"
                                       << ""
                                       << "a=1\r\nc=3\r\n";
        // Setting an empty value removes every line with that key, in any letter case.
        QTest::newRow("empty deletes the duplicates too") << "b=1\r\na=1\r\nB=2\r\n"
                                                          << "b"
                                                          << ""
                                                          << "a=1\r\n";
        QTest::newRow("empty on missing key") << "a=1\r\n"
                                              << "b"
                                              << ""
                                              << "a=1\r\n";
        // Each of '\r' and '\n' in a value becomes a blank, so "1\r\nb=2" is stored as "1  b=2"
        // and adds no line b.
        QTest::newRow("line break cannot split the line") << ""
                                                          << "a"
                                                          << "1\r\nb=2"
                                                          << "a=1  b=2\r\n";
    }
    void setValue() {
        QFETCH(QString, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, after);
        SettingsList list = fromText(before);
        list.setValue(key, value);
        // text() ends every line, the last one too, with "\r\n".
        QCOMPARE(list.text(), after);
    }

    // Every way a line can end, and a byte-order mark an editor may add, read as the same lines.
    void readLineEnds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QStringList abc{"a=1", "b", "c=3"};
        QTest::newRow("CR LF") << QByteArray("a=1\r\nb\r\nc=3\r\n") << abc;
        QTest::newRow("LF, last unended") << QByteArray("a=1\nb\nc=3") << abc;
        QTest::newRow("CR") << QByteArray("a=1\rb\rc=3\r") << abc;
        QTest::newRow("mixed") << QByteArray("a=1\nb\r\nc=3\r") << abc;
        // "\r\n" ends an empty line, "a=1\n" ends "a=1", the lone '\r' ends an empty line, and the
        // final "\r\n" ends another, giving four lines.
        QTest::newRow("empty lines kept") << QByteArray("\r\na=1\n\r\r\n") << QStringList{"", "a=1", "", ""};
        // LF followed by CR is two separate ends, so an empty line sits between "a=1" and "b".
        QTest::newRow("LF CR is two ends") << QByteArray("a=1\n\rb") << QStringList{"a=1", "", "b"};
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                  "a=1\r\n")
                                    << QStringList{"a=1"};
        // One mark left in would start the first key, and be written back as a mark the next read drops.
        QTest::newRow("UTF-8 mark twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                        "a=1\r\n")
                                          << QStringList{"a=1"};
        // No bytes give no lines, and count() is 0.
        QTest::newRow("nothing") << QByteArray() << QStringList{};
    }
    void readLineEnds() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        SettingsList list;
        list.setBytes(bytes);
        QCOMPARE(list.lines(), lines);
        QCOMPARE(list.count(), lines.size());
    }

    void fileRoundTrip() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Comment, section, blank and no-'=' lines must come back unchanged; the name's bytes are
        // valid UTF-8.
        const QByteArray original = "; not ours\r\n[Section]\r\nColor=red\r\n\r\nnoequals\r\n"
                                    "Name=J\xC3\xBCrgen \xE2\x82\xAC\r\n"
                                    "Filter=a=b\r\n";
        const QString source = dir.filePath("in.ini");
        QVERIFY(writeFile(source, original));

        SettingsList list;
        QString error;
        QVERIFY2(list.loadFromFile(source, &error), qPrintable(error));
        QCOMPARE(list.value("name"), QString::fromUtf8("J\xC3\xBCrgen \xE2\x82\xAC"));
        // Setting "color" rewrites the line as "color=blue", and "Extra" is appended with a "\r\n"
        // ending.
        list.setValue("color", "blue");
        list.setValue("Extra", "1");

        // The folder does not exist yet.
        const QString target = dir.filePath("new/sub/Vorrel.ini");
        // The save creates the missing "new/sub" folders.
        QVERIFY2(list.saveToFile(target, &error), qPrintable(error));
        QByteArray expected = original;
        expected.replace("Color=red", "color=blue");
        expected += "Extra=1\r\n";
        QCOMPARE(readAll(target), expected);
        QCOMPARE(list.toBytes(), expected);

        // Saving over an existing file replaces it whole.
        QVERIFY2(fromText("only=1").saveToFile(source, &error), qPrintable(error));
        QCOMPARE(readAll(source), QByteArray("only=1\r\n"));
    }

    void flag_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("Y") << "Y" << true;
        QTest::newRow("y") << "y" << false;
        QTest::newRow("N") << "N" << false;
        // Only exactly "Y" is on: no trimming and no case folding, and an absent key is off.
        QTest::newRow("blank around") << " Y" << false;
        QTest::newRow("Yes") << "Yes" << false;
        QTest::newRow("absent") << "" << false;
    }
    void flag() {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        SettingsList list;
        // An empty value adds no line, so in the "absent" row setFlag creates the only line.
        list.setValue("F", stored);
        QCOMPARE(list.flag("f"), on);
        list.setFlag("F", !on);
        // setFlag writes "Y" or "N", replacing the existing line; "Y" read as on then becomes
        // "F=N\r\n".
        QCOMPARE(list.text(), on ? QString("F=N\r\n") : QString("F=Y\r\n"));
        QCOMPARE(list.flag("F"), !on);
    }

    void integer_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected"); // 42 is the default passed in
        QTest::newRow("plain") << "12" << 12;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("plus") << "+5" << 5;
        QTest::newRow("zero") << "0" << 0;
        // Blanks around the number are trimmed, but "1 2" is rejected.
        QTest::newRow("blanks around") << " 7 " << 7;
        QTest::newRow("int max") << "2147483647" << 2147483647;
        QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1);
        // Values outside int give the default 42 instead of wrapping or clamping, and so do hex,
        // fractions and trailing text.
        QTest::newRow("above int") << "2147483648" << 42;
        QTest::newRow("below int") << "-2147483649" << 42;
        QTest::newRow("huge") << "123456789012345678901234567890" << 42;
        QTest::newRow("letters") << "abc" << 42;
        QTest::newRow("absent") << "" << 42;
        QTest::newRow("sign only") << "-" << 42;
        QTest::newRow("trailing junk") << "12abc" << 42;
        QTest::newRow("inner blank") << "1 2" << 42;
        QTest::newRow("fraction") << "1.5" << 42;
        QTest::newRow("hex") << "0x10" << 42;
    }
    void integer() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        SettingsList list;
        list.setValue("N", stored);
        QCOMPARE(list.integer("n", 42), expected);
    }

    void setInteger_data() {
        QTest::addColumn<int>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "N=0\r\n";
        QTest::newRow("negative") << -5 << "N=-5\r\n";
        QTest::newRow("int min") << int(-2147483647 - 1) << "N=-2147483648\r\n";
    }
    void setInteger() {
        QFETCH(int, v);
        QFETCH(QString, text);
        SettingsList list;
        list.setInteger("N", v);
        QCOMPARE(list.text(), text);
        // Reading back what setInteger wrote gives the same value, down to the smallest int.
        QCOMPARE(list.integer("N", 42), v);
    }

    void switchValue_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        // Where the text decides, the default is the opposite answer.
        QTest::newRow("True") << "True" << false << true;
        QTest::newRow("TRUE") << "TRUE" << false << true;
        QTest::newRow("false") << "false" << true << false;
        // Any number that is not zero is true, including "2", "0.5", "1e3" and " 7"; "-0.0" equals
        // zero and is false.
        QTest::newRow("-1") << "-1" << false << true;
        QTest::newRow("2") << "2" << false << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("blank 7") << " 7" << false << true;
        QTest::newRow("0.5") << "0.5" << false << true;
        QTest::newRow("-0.0") << "-0.0" << true << false;
        QTest::newRow("1e3") << "1e3" << false << true;
        QTest::newRow("abc, def on") << "abc" << true << true;
        QTest::newRow("abc, def off") << "abc" << false << false;
        QTest::newRow("absent, def on") << "" << true << true;
        QTest::newRow("absent, def off") << "" << false << false;
        QTest::newRow("Yes") << "Yes" << true << true;
        QTest::newRow("Truex") << "Truex" << false << false;
    }
    void switchValue() {
        QFETCH(QString, stored);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        SettingsList list;
        list.setValue("S", stored);
        QCOMPARE(list.switchValue("s", def), expected);
    }

    void setSwitch() {
        SettingsList list;
        list.setSwitch("S", true);
        // setSwitch writes -1 for true and 0 for false, replacing the same line on the second
        // call.
        QCOMPARE(list.text(), QString("S=-1\r\n"));
        list.setSwitch("S", false);
        QCOMPARE(list.text(), QString("S=0\r\n"));
    }

    void parseQuotedList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("quoted blank")
            << "Priority=N,\"Due Date=Y\"" << QStringList{"Priority=N", "Due Date=Y"};
        QTest::newRow("unquoted blank splits")
            << "Priority=N,Due Date=Y" << QStringList{"Priority=N", "Due", "Date=Y"};
        // Inside quotes a doubled quote is one quote character.
        QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
        // A quote inside an unquoted item is an ordinary character.
        QTest::newRow("quote inside unquoted") << "ab\"cd" << QStringList{"ab\"cd"};
        // Text after a closing quote starts a new item: "\"ab\"cd,e" gives ab, cd and e.
        QTest::newRow("text after closing quote") << "\"ab\"cd,e" << QStringList{"ab", "cd", "e"};
        QTest::newRow("consecutive commas") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("leading comma") << ",a" << QStringList{"", "a"};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        // A trailing comma yields an empty last item, but a comma followed only by blanks yields
        // none.
        QTest::newRow("comma then blanks") << "a, " << QStringList{"a"};
        QTest::newRow("blanks around") << "  a  ,\t b  " << QStringList{"a", "b"};
        // A quoted empty item is one empty item, whereas empty text yields no items.
        QTest::newRow("lone quoted empty") << "\"\"" << QStringList{""};
        QTest::newRow("quoted empties") << "\"\",a,\"\"" << QStringList{"", "a", ""};
        // An unclosed quote runs to the end of the text.
        QTest::newRow("unterminated quote") << "x,\"ab c" << QStringList{"x", "ab c"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks only") << "   " << QStringList{};
    }
    void parseQuotedList() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SettingsList::parseQuotedList(text), items);
    }

    void formatQuotedList_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("blank quoted")
            << QStringList{"Priority=N", "Due Date=Y"} << "Priority=N,\"Due Date=Y\"";
        QTest::newRow("quote doubled") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
        // An item is quoted when it starts with a quote, holds a comma, blank or control
        // character, or is empty, and each quote inside it is doubled.
        QTest::newRow("leading quote quoted") << QStringList{"\"x"} << "\"\"\"x\"";
        QTest::newRow("comma quoted") << QStringList{"a,b", "c"} << "\"a,b\",c";
        QTest::newRow("control quoted") << QStringList{"a\tb"} << "\"a\tb\"";
        QTest::newRow("empty items") << QStringList{"", "a", ""} << "\"\",a,\"\"";
        QTest::newRow("lone empty") << QStringList{""} << "\"\"";
        QTest::newRow("no items") << QStringList{} << "";
        // Letters outside ASCII are left unquoted.
        QTest::newRow("plain") << QStringList{"x=1", QString::fromUtf8("\xC3\xA9t\xC3\xA9")}
                               << QString::fromUtf8("x=1,\xC3\xA9t\xC3\xA9");
    }
    void formatQuotedList() {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QCOMPARE(SettingsList::formatQuotedList(items), text);
        // Parsing the formatted text gives the items back, so the two functions are inverses for
        // these rows.
        QCOMPARE(SettingsList::parseQuotedList(text), items);

        SettingsList list;
        list.setValue("L", "old");
        list.setQuotedList("L", items);
        // The old "L" line is removed when the list is empty, and the read uses "l" to check that
        // keys are matched without case.
        QCOMPARE(list.contains("L"), !items.isEmpty()); // an empty list is stored as absence
        QCOMPARE(list.quotedList("l"), items);
    }

    // The sort order as a settings file or saved view holds it: a list beyond its bounds is damaged
    // whole, noted once, and reads as no sort fields.
    void sortFieldBounds_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        // maxItems and maxItemLength bound the list; the rows test each bound exactly and one
        // beyond it.
        const SettingsList::ListLimits limits = SettingsList::kSortFieldLimits;
        const QString longest(limits.maxItemLength, u'x');
        QStringList full;
        // Entries alternate between "Title=N" and "Title=Y" as i goes 0, 1, 2 and so on.
        for (int i = 0; i < limits.maxItems; ++i)
            full << QStringLiteral("Title=%1").arg(i % 2 ? "Y" : "N");
        QTest::newRow("every field once")
            << "Title=N,Status=Y,Priority=N,AssignedTo=N,Due=Y,DateComplete=N,EstComplDate=Y"
            << QStringList{"Title=N", "Status=Y",       "Priority=N",    "AssignedTo=N",
                           "Due=Y",   "DateComplete=N", "EstComplDate=Y"};
        QTest::newRow("as many entries as allowed") << full.join(u',') << full;
        QTest::newRow("one entry too many") << (full + QStringList{"Due=N"}).join(u',') << QStringList{};
        QTest::newRow("entry of the longest length") << "Due=N," + longest << QStringList{"Due=N", longest};
        QTest::newRow("entry one character too long") << "Due=N," + longest + "x" << QStringList{};
        // Length is counted after unquoting, so quotes around an overlong item do not let it
        // through.
        QTest::newRow("overlong quoted entry") << "\"" + longest + "x\",Due=N" << QStringList{};
        // Many short entries, or blanks, stop the reader before it parses them.
        QTest::newRow("a million commas") << QString(1000000, u',') << QStringList{};
        QTest::newRow("a megabyte of blanks around one entry")
            << QString(500000, u' ') + "Due=N" + QString(500000, u' ') << QStringList{};
        // The longest text a list within the bounds can take: every item quoted, all quotes.
        QTest::newRow("every character quoted")
            << QStringList(limits.maxItems, "\"" + QString(2 * limits.maxItemLength, u'"') + "\"").join(u',')
            << QStringList(limits.maxItems, QString(limits.maxItemLength, u'"'));
    }
    void sortFieldBounds() {
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        SettingsList list;
        list.setValue("SortFields", stored);
        // A second key shows that unreadableKeys() names only the damaged list.
        list.setValue("Other", "x");
        const bool damaged = items.isEmpty();
        for (int pass = 0; pass < 2; ++pass) // read twice, as a restore may: noted once
            QCOMPARE(list.quotedList("sortfields", SettingsList::kSortFieldLimits), items);
        // The damaged key is reported once, in the spelling passed to quotedList(), not the stored
        // "SortFields".
        QCOMPARE(list.unreadableKeys(), damaged ? QStringList{"sortfields"} : QStringList{});
        // The unbounded reader still gives everything that is there.
        if (!damaged)
            QCOMPARE(list.quotedList("SortFields"), items);
    }

    void saveFailure_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("folder is a file") << "fileAsFolder";
        QTest::newRow("read-only folder") << "readOnlyFolder";
        // Leaves no room for the temporary file's suffix, so the save fails even where permissions do not.
        QTest::newRow("name too long for the temporary file") << "longName";
    }
    void saveFailure() {
        QFETCH(QString, setup);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path;
        QString oldFile; // the file that was there before and must come through unchanged
        const QByteArray old = "kept=1\r\n";
        const QString readOnly = dir.filePath("ro");
        // Lets QTemporaryDir clean up even when a check fails early.
        auto restore = qScopeGuard(
            [&] { QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        // "blocker" is a regular file, so the save path treats a file as its folder.
        if (setup == "fileAsFolder") {
            oldFile = dir.filePath("blocker");
            path = oldFile + "/Vorrel.ini";
        } else if (setup == "readOnlyFolder") {
            QVERIFY(QDir(dir.path()).mkdir("ro"));
            // The folder is made read-only only after the old file has been written into it.
            oldFile = path = readOnly + "/Vorrel.ini";
        } else {
            // A 255-character name is the file that already exists and must survive the failed
            // save.
            oldFile = path = dir.filePath(QString(255, u'n'));
        }
        QVERIFY(writeFile(oldFile, old));
        if (setup == "readOnlyFolder") {
            QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
            // Accounts that ignore folder permissions cannot produce this failure.
            if (writeFile(readOnly + "/probe", "x"))
                QSKIP("this account writes into read-only folders");
        }

        QString error;
        QVERIFY(!fromText("new=1").saveToFile(path, &error));
        // The error names the path in native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QCOMPARE(readAll(oldFile), old);
        // No temporary file is left behind either.
        const QFileInfo info(oldFile);
        // The old file is the only entry in its folder, hidden files included.
        QCOMPARE(QDir(info.path()).entryList(QDir::Files | QDir::Hidden), QStringList{info.fileName()});
    }

    void loadFailure_data() {
        QTest::addColumn<bool>("makeFolder");
        QTest::newRow("missing") << false;
        QTest::newRow("folder at the path") << true;
    }
    void loadFailure() {
        QFETCH(bool, makeFolder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("Vorrel.ini");
        if (makeFolder)
            QVERIFY(QDir(dir.path()).mkdir("Vorrel.ini"));

        // The list holds a line before the load, and a failed load must leave it unchanged.
        SettingsList list = fromText("a=1\r\n");
        QString error;
        QVERIFY(!list.loadFromFile(path, &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QCOMPARE(list.lines(), QStringList{"a=1"});
    }
};

QTEST_GUILESS_MAIN(TestSettingsList)
#include "tst_settingslist.moc"
