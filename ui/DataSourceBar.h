#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The data source's navigation bar: first, previous, its caption, next, last.
class DataSourceBar : public QWidget
{
    Q_OBJECT
public:
    explicit DataSourceBar(QWidget *parent = nullptr);
    void setCaption(const QString &caption);

signals:
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

private:
    QLabel *m_caption;
};
