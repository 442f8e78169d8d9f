#pragma once

#include <QWidget>
#include <functional>

#include "wire/WireNews.h"

namespace varnu {

class BillingButton;
class ProseView;

// One announcement: the unread dot, the title with its chips and the read toggle, the day
// it was published and the body as inline Markdown (only web links open).
class NewsRow : public QWidget {
    Q_OBJECT
public:
    NewsRow(const NewsItem& item, bool isRead, std::function<void()> onToggleRead,
            QWidget* parent = nullptr);
    BillingButton* toggle() const { return m_toggle; }
    ProseView* body() const { return m_body; }

private:
    BillingButton* m_toggle;
    ProseView* m_body;
};

}  // namespace varnu
