#pragma once

#include <QWidget>

// A plain rectangle: white fill and a one-pixel black outline, behind a group of commands.
class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
