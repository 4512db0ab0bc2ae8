#pragma once
// An image button of the find bar without a frame. A toggle shows its alternate image while on.
// Images come from the application's resources by name; a missing image is drawn as a glyph.
#include <QAbstractButton>

class KTFileFindBorderlessButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KTFileFindBorderlessButton(QWidget* parent = nullptr);

    void setImage(const QString& name, const QString& glyph);
    void setAlternateImage(const QString& name, const QString& glyph);
    QString imageName() const { return isChecked() && !alternateName_.isEmpty() ? alternateName_ : imageName_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString imageName_, glyph_, alternateName_, alternateGlyph_;
};
