#pragma once
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// The data of one label: placeholder names (the token as the template writes it,
// brackets included, or a bare word such as error1) with their values. Names may
// repeat; pairs keep the order they were added in.
class TCDataStringList
{
public:
    // Appends the pair; an earlier pair of the same name stays as it is.
    void Add(const QString &name, const QString &value);
    // The value of the first pair whose name equals name ignoring letter case; empty
    // when there is none.
    QString GetValue(const QString &name) const;
    QString GetName(int index) const { return FPairs.at(index).first; }
    // The value of the pair at that position, as it was added.
    QString ValueAt(int index) const { return FPairs.at(index).second; }
    int Count() const { return int(FPairs.size()); }

private:
    QList<QPair<QString, QString>> FPairs;
};

// Labels in the order they were added; whoever holds the sequence owns the lists.
using TCDataStringLists = std::vector<std::unique_ptr<TCDataStringList>>;
