#pragma once

#include <QTableView>

// The grid of one category's words.
class WordGrid : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
};
