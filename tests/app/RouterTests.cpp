// Command routing: order, rules, and commands posted from another thread.
#include "AppFixture.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"

#include <thread>
#include <vector>

using namespace voska;

namespace {

// Handles the ids it is given, with the rule it is given, and records what reached it.
struct Target : CCmdTarget {
    std::vector<unsigned> handles;
    std::vector<unsigned> ran;
    bool enabled = true;

    bool Has(unsigned id) const { return std::find(handles.begin(), handles.end(), id) != handles.end(); }
    bool OnCmdMsg(unsigned id) override
    {
        if (!Has(id))
            return false;
        ran.push_back(id);
        return true;
    }
    bool OnUpdateCmdUI(unsigned id, CCmdUI& state) override
    {
        if (!Has(id))
            return false;
        state.Enable(enabled);
        return true;
    }
};

} // namespace

TEST(CommandRouter, FirstTargetInOrderWinsAndCommandsWithoutHandlerStayDisabled)
{
    CCommandRouter router;
    Target frame, view, doc, application;
    router.SetTarget(CCommandRouter::Frame, &frame);
    router.SetTarget(CCommandRouter::View, &view);
    router.SetTarget(CCommandRouter::Document, &doc);
    router.SetTarget(CCommandRouter::Application, &application);
    view.handles = {1, 2};
    doc.handles = {2, 3};
    application.handles = {3, 4};
    doc.enabled = false;

    EXPECT_TRUE(router.State(2).enabled); // the view's rule, not the document's
    EXPECT_FALSE(router.State(3).enabled);
    EXPECT_FALSE(router.State(99).enabled);

    EXPECT_TRUE(router.Execute(2));
    EXPECT_FALSE(router.Execute(3)); // the document's rule says no; the application never sees it
    EXPECT_FALSE(router.Execute(99));
    EXPECT_TRUE(router.Execute(4));
    EXPECT_EQ(view.ran, std::vector<unsigned>({2}));
    EXPECT_TRUE(doc.ran.empty());
    EXPECT_EQ(application.ran, std::vector<unsigned>({4}));

    // A notification is delivered without looking at any rule.
    EXPECT_TRUE(router.Dispatch(3));
    EXPECT_EQ(doc.ran, std::vector<unsigned>({3}));
}

TEST(CommandRouter, RuleIsEvaluatedAgainWhenTheCommandRuns)
{
    CCommandRouter router;
    Target doc;
    doc.handles = {ID_EDIT_UNDO};
    router.SetTarget(CCommandRouter::Document, &doc);
    EXPECT_TRUE(router.State(ID_EDIT_UNDO).enabled);
    doc.enabled = false; // changed since the button was last refreshed
    EXPECT_FALSE(router.Execute(ID_EDIT_UNDO));
    EXPECT_TRUE(doc.ran.empty());
}

using PostedCommands = test::AppFixture;

TEST_F(PostedCommands, ArriveAtTheDocumentInPostingOrder)
{
    ASSERT_TRUE(Start());
    Target recorder;
    recorder.handles = {ID_FILL_PROGRESS, ID_FILL_DONE};
    app->Router().SetTarget(CCommandRouter::Document, &recorder);

    std::thread worker([frame = Frame()] {
        for (int i = 0; i < 50; ++i)
            frame->PostCommand(ID_FILL_PROGRESS);
        frame->PostCommand(ID_FILL_DONE);
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.ran.size() == 51; }));
    std::vector<unsigned> expected(50, ID_FILL_PROGRESS);
    expected.push_back(ID_FILL_DONE);
    EXPECT_EQ(recorder.ran, expected);

    // Delivered at once on request, as a closing window needs it.
    Frame()->PostCommand(ID_FILL_DONE);
    Frame()->DeliverPosted();
    EXPECT_EQ(recorder.ran.size(), size_t(52));
    app->Router().SetTarget(CCommandRouter::Document, Doc());
}
