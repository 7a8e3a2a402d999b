// The preview's copy of a project walked a slice of each event-loop turn: what it reads back is
// the project as it was at one moment, whatever changed between the slices.

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/production/ProductionInput.h"
#include "app/production/ProductionInputWalk.h"
#include "support/AppFakes.h"

#include <gtest/gtest.h>

namespace {

using namespace app_testing;

// A disc of titles without clips, and a change count the test moves as an edit would.
struct Project
{
    explicit Project(int titles)
    {
        ObjectList list;
        for (int i = 0; i < titles; ++i) {
            auto title = std::make_shared<DVDTitleData>();
            title->setName(QStringLiteral("Title %1").arg(i));
            list << title;
        }
        dvd->setTitles(list);
    }
    std::unique_ptr<ProductionInputWalk> walk(std::chrono::milliseconds slice)
    {
        return std::make_unique<ProductionInputWalk>(
            [this] {
                return ProductionInputWalk::Source{dvd, {}, settings, QString()};
            },
            [this] { return generation; },
            slice);
    }
    void rename(int row, const QString &name)
    {
        std::dynamic_pointer_cast<DVDTitleData>(dvd->titles().value(row))->setName(name);
        ++generation;
    }

    DVDLibraryRef dvd = std::make_shared<DVDLibrary>();
    TempDvdDataRef settings = std::make_shared<TempDvdData>();
    quint64 generation = 0;
};

QStringList namesOf(ProductionInputWalk &walk)
{
    QString error;
    const std::optional<ProductionInput::Archived> archived = walk.takeResult(&error);
    EXPECT_TRUE(archived) << qPrintable(error);
    if (!archived)
        return {};
    const std::optional<ProductionInput> input = archived->readBack(&error);
    EXPECT_TRUE(input) << qPrintable(error);
    QStringList names;
    if (input) {
        for (const ObjectRef &object : input->dvd->titles())
            names << std::dynamic_pointer_cast<DVDTitleData>(object)->name();
    }
    return names;
}

QStringList namesOf(const Project &project)
{
    QStringList names;
    for (const ObjectRef &object : project.dvd->titles())
        names << std::dynamic_pointer_cast<DVDTitleData>(object)->name();
    return names;
}

// Steps until the walk ends; each call to between runs between two steps.
int walkToTheEnd(ProductionInputWalk &walk, const std::function<void(int)> &between = {})
{
    int steps = 0;
    while (!walk.step()) {
        if (between)
            between(steps);
        if (++steps > 1000)
            break;
    }
    return steps + 1;
}

TEST(ProductionInputWalk, ACopyMadeInStepsReadsBackAsTheCopyMadeAtOnce)
{
    application();
    Project project(5);
    QString error;
    const auto atOnce = ProductionInput::copyOf(project.dvd, {}, project.settings, {}, &error);
    ASSERT_TRUE(atOnce) << qPrintable(error);

    // No time for a slice: every step walks one title, the last the rest.
    const auto walk = project.walk(std::chrono::milliseconds(0));
    EXPECT_EQ(walkToTheEnd(*walk), 6);
    EXPECT_EQ(walk->restarts(), 0);
    EXPECT_TRUE(walk->step()) << "an ended walk stays ended";
    EXPECT_EQ(namesOf(*walk), namesOf(project));
    EXPECT_FALSE(walk->takeResult()) << "the copy is taken once";
}

TEST(ProductionInputWalk, AChangeBetweenStepsBeginsTheWalkAgainFromTheProjectAsItIsThen)
{
    application();
    Project project(4);
    const auto walk = project.walk(std::chrono::milliseconds(0));
    // The first title's name changes after the walk took it: the copy must not mix the old
    // title with what came later.
    walkToTheEnd(*walk, [&](int step) {
        if (step == 1)
            project.rename(0, QStringLiteral("Renamed"));
    });
    EXPECT_EQ(walk->restarts(), 1);
    EXPECT_EQ(namesOf(*walk), QStringList({"Renamed", "Title 1", "Title 2", "Title 3"}));
}

TEST(ProductionInputWalk, AProjectThatKeepsChangingIsCopiedWholeInOneStep)
{
    application();
    Project project(4);
    const auto walk = project.walk(std::chrono::milliseconds(0));
    int changes = 0;
    const int steps = walkToTheEnd(
        *walk, [&](int) { project.rename(3, QStringLiteral("Change %1").arg(++changes)); });
    EXPECT_EQ(walk->restarts(), ProductionInputWalk::kMostRestarts);
    EXPECT_EQ(steps, ProductionInputWalk::kMostRestarts + 1);
    EXPECT_EQ(namesOf(*walk), namesOf(project));
}

TEST(ProductionInputWalk, AnEditAboutToBeMadeEndsTheWalkWithTheProjectAsItWas)
{
    application();
    Project project(4);
    const auto walk = project.walk(std::chrono::milliseconds(0));
    ASSERT_FALSE(walk->step());
    const QStringList before = namesOf(project);
    walk->finishNow();
    project.rename(2, QStringLiteral("Edited"));
    EXPECT_TRUE(walk->step());
    EXPECT_EQ(walk->restarts(), 0);
    EXPECT_EQ(namesOf(*walk), before);
}

} // namespace
