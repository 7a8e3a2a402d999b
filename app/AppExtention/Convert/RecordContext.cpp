/*
 * Supplies the shared parts of RecordContext: a single do-nothing context for records that have no
 * project, the base takeTitleStill that writes the still into the record itself, and the lookup
 * and install of a context carried on a disc.
 */
#include "app/AppExtention/Convert/RecordContext.h"

namespace {

// The context of a record that belongs to no project: nothing to read, nothing to redraw.
class NoProjectContext : public RecordContext
{
public:
    DVDLibraryRef disc() const override { return nullptr; }
    TempEditDataList styleRecords() const override { return {}; }
    TempDvdDataRef discSettings() const override { return nullptr; }
    QString packagePath() const override { return {}; }
    void redrawLater() override {}
};

} // namespace

RecordContext::~RecordContext() = default;

void RecordContext::takeTitleStill(const std::shared_ptr<TempEditData> &record, const QImage &still)
{
    // A null record is ignored.
    if (record)
        record->setTitleVideoImage(still);
}

std::shared_ptr<RecordContext> RecordContext::ofRecord(const TempEditData &record)
{
    if (std::shared_ptr<RecordContext> context = record.context())
        return context;
    // One instance is created on first use and returned for every record without a project.
    static const auto none = std::make_shared<NoProjectContext>();
    return none;
}

std::shared_ptr<RecordContext> RecordContext::of(const DVDLibrary &disc)
{
    // Null when the disc carries no owner context, or carries one that is not a RecordContext.
    return std::dynamic_pointer_cast<RecordContext>(disc.ownerContext());
}

void RecordContext::installOn(DVDLibrary &disc, const std::shared_ptr<RecordContext> &context)
{
    disc.setOwnerContext(context);
}
