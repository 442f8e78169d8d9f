#pragma once

#include "design/ui/WellBox.h"

namespace varnu {

class ThemedLabel;

// Monospaced text the person can select, wrapping, on a quiet rounded well.
class HostsMonoWell : public WellBox {
    Q_OBJECT
public:
    explicit HostsMonoWell(const QString& text, QWidget* parent = nullptr);
    QString text() const;

private:
    ThemedLabel* m_label;
};

}  // namespace varnu
