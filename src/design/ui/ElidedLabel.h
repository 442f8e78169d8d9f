#pragma once

#include "design/ui/ThemedLabel.h"

namespace varnu {

// A one-line themed label that keeps its whole text and shows as much of it as its width
// allows, cut where `mode` says with an ellipsis. It asks for its whole text's width but can
// be made as narrow as its layout needs; the accessible name and tooltip give the whole text.
class ElidedLabel final : public ThemedLabel {
    Q_OBJECT
public:
    ElidedLabel(const QFont& font, Role role, Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_full;
    Qt::TextElideMode m_mode;
};

}  // namespace varnu
