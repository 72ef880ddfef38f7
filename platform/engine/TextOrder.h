#pragma once

#include <QString>
#include <QStringView>

namespace engine {

// The order of titles and names: accents and case count only between otherwise equal texts, and
// it is the same on every machine. Returns -1, 0 or 1.
int compareText(const QString& a, const QString& b);
// The same without the last step: texts that differ only in case compare equal.
int compareFolded(QStringView a, QStringView b);

// The text without accents and case, as compareText's first step sees it: what a search for words
// in titles compares.
QString foldText(const QString& text);

// compareText's order kept with the text: a long list is sorted by keys made once per text, not by
// taking the texts apart again in every comparison.
class TextKey {
  public:
    explicit TextKey(const QString& text);
    // The same as compareText on the two texts.
    int compare(const TextKey& other) const;
    // The first four characters of the text without accents and case, as one number: where two
    // keys' numbers differ, they are in the keys' order, so most comparisons touch no text.
    quint64 prefix() const { return m_prefix; }

  private:
    quint64 m_prefix = 0;
    QString m_base; // without accents and case
    QString m_text;
};

} // namespace engine
