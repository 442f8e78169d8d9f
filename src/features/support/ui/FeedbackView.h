#pragma once

#include <QWidget>
#include <optional>

#include "features/support/FeedbackRecords.h"
#include "wire/WireNews.h"

class QLabel;

namespace varnu {

class BillingButton;
class BillingField;
class BillingSegments;
class BillingTextArea;
class FeedbackModel;
class FeedbackSubmissions;
class SupportColumn;
class ThemedLabel;

// The feedback page: a composer for a support ticket or a feature request, then the list of
// everything the user sent. The texts being written live here; listing, checking and
// sending are the model's. With a context (the workspace page) the composer offers to attach
// the workspace's details.
class FeedbackView : public QWidget {
    Q_OBJECT
public:
    // `adopt`: the page takes the model as its own (the workspace page makes one per sheet).
    FeedbackView(FeedbackModel& model, std::optional<FeedbackContext> context, bool adopt = false,
                 QWidget* parent = nullptr);
    ~FeedbackView() override;

    bool canSubmit() const;
    void send();
    FeedbackModel& model() const { return m_model; }

private:
    void build();
    void refresh();
    void chooseKind(FeedbackKind kind);
    void clearAfterSend();
    std::optional<FeedbackContext> contextToSend() const;

    FeedbackModel& m_model;
    std::optional<FeedbackContext> m_context;
    bool m_owns;
    FeedbackKind m_kind = FeedbackKind::featureRequest;
    FeedbackPriority m_priority = FeedbackPriority::normal;
    bool m_includeContext = true;
    bool m_showMetadata = false;

    SupportColumn* m_gate = nullptr;  // the session placeholder, or nothing
    QWidget* m_page = nullptr;
    ThemedLabel* m_note = nullptr;
    BillingSegments* m_kindChoice = nullptr;
    QWidget* m_contextToggle = nullptr;
    BillingField* m_subject = nullptr;
    BillingTextArea* m_details = nullptr;
    BillingField* m_area = nullptr;
    QWidget* m_priorityColumn = nullptr;
    BillingSegments* m_priorityChoice = nullptr;
    BillingButton* m_metadataLink = nullptr;
    QLabel* m_metadataBox = nullptr;
    SupportColumn* m_outcome = nullptr;
    BillingButton* m_send = nullptr;
    BillingButton* m_clear = nullptr;
};

}  // namespace varnu
