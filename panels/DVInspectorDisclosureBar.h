#pragma once
// The bar over a section of the Inspector panel. It draws nothing of its own: the panel's
// layout puts the section's title on it.

#include <QWidget>

class DVInspectorDisclosureBar : public QWidget {
    Q_OBJECT
public:
    explicit DVInspectorDisclosureBar(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
};
