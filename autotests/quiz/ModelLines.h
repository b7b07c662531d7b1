#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// The first column of every row, as a list shows it.
inline QStringList lines(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data().toString();
    return out;
}
