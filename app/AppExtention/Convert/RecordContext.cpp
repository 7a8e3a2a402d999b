#include "app/AppExtention/Convert/RecordContext.h"

RecordContext::~RecordContext() = default;

std::shared_ptr<RecordContext> RecordContext::of(const DVDLibrary &disc)
{
    return std::dynamic_pointer_cast<RecordContext>(disc.ownerContext());
}

void RecordContext::installOn(DVDLibrary &disc, const std::shared_ptr<RecordContext> &context)
{
    disc.setOwnerContext(context);
}
