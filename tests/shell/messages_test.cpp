// Addressed delivery of messages to registered receivers.
#include <gtest/gtest.h>

#include "shell/game_scenes.h"
#include "shell/messages.h"
#include "story/win_script.h"
#include "support/loop_fixture.h"

using namespace engine;

namespace {

// Records the type of each message it receives, so the tests can count deliveries to a given
// object. A direct send reaches a receiver only if the message has an addressee and that object's
// first receiver component is in the shared list kept by Messages. The tests register recorders by
// hand, send, and compare the recorded types; the win condition is checked separately because it
// reaches its act without registration. TearDown removes the recorders from the list before the
// scene goes.
class Recorder : public Component, public IMessagesReceiver {
    WW_TYPE(Recorder)
public:
    void ReceiveMessage(const Message& m) override { got.push_back(m.Type()); }
    std::vector<std::string> got;
};
WW_REGISTER(Recorder, "Tests.Recorder", Component)

class MessagesTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("T");
    }
    void TearDown() override {
        // The list is shared between tests, so a recorder left in it would outlive its object.
        // Passing true includes inactive ones.
        for (auto* r : world::findObjectsOfType<Recorder>(true)) Messages::Unregister(r);
        LoopFixture::TearDown();
    }
};

TEST_F(MessagesTest, DeliveryTable) {
    struct Case {
        const char* name;
        bool registered;
        bool addressed;
        bool expectDelivered;
    } cases[] = {
        {"registered receiver", true, true, true},
        {"unregistered receiver", false, true, false},
        {"no addressee", true, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* go = GameObject::create(c.name);
        auto* r = go->addComponent<Recorder>();
        if (c.registered) Messages::Register(r);
        // The last argument is the addressee. With none given, even a registered receiver gets
        // nothing.
        Messages::SendMessageDirect(Message({}, "Win", nullptr, c.addressed ? go : nullptr));
        EXPECT_EQ(r->got.size(), c.expectDelivered ? 1u : 0u);
        Messages::Unregister(r);
    }
}

TEST_F(MessagesTest, RegisteringTwiceDeliversOnce) {
    auto* go = GameObject::create("R");
    auto* r = go->addComponent<Recorder>();
    Messages::Register(r);
    // The second registration adds no second entry, so one removal below is enough to stop
    // delivery.
    Messages::Register(r);
    Messages::SendMessageDirect(Message({}, "Win", nullptr, go));
    EXPECT_EQ(r->got.size(), 1u);
    Messages::Unregister(r);
    Messages::Unregister(r);  // not there any more: nothing happens
    Messages::SendMessageDirect(Message({}, "Win", nullptr, go));
    EXPECT_EQ(r->got.size(), 1u);
}

TEST_F(MessagesTest, OnlyTheFirstReceiverOfTheAddresseeIsConsidered) {
    auto* go = GameObject::create("Two");
    auto* first = go->addComponent<Recorder>();
    auto* second = go->addComponent<Recorder>();
    // The search stops at the object's first receiver component and does not move on to a
    // registered one behind it.
    Messages::Register(second);  // the first is not registered: the message is dropped
    Messages::SendMessageDirect(Message({}, "Win", nullptr, go));
    EXPECT_TRUE(first->got.empty());
    EXPECT_TRUE(second->got.empty());
    // Once the first is registered it gets the message alone, although both are now in the list.
    Messages::Register(first);
    Messages::SendMessageDirect(Message({}, "Win", nullptr, go));
    EXPECT_EQ(first->got.size(), 1u);
    EXPECT_TRUE(second->got.empty());
}

TEST_F(MessagesTest, WinConditionReachesItsActEvenWhenTheActIsNotRegistered) {
    auto* act = GameObject::create("Act");
    auto* r = act->addComponent<Recorder>();
    auto* winObj = GameObject::create("Win", act);
    auto* w = winObj->addComponent<WinScript>();
    w->target = act;
    // The recorder was never registered, so this delivery goes by the target object and not by the
    // list.
    w->WinCallback();
    ASSERT_EQ(r->got.size(), 1u);
    EXPECT_EQ(r->got[0], "Win");
}

TEST_F(MessagesTest, MessageToADestroyedActIsDropped) {
    auto* act = GameObject::create("Act");
    auto* script = act->addComponent<ActScript>();
    // No call to Register is made here: an act script puts itself in the list when it is added.
    EXPECT_NE(std::find(Messages::Receivers().begin(), Messages::Receivers().end(), script), Messages::Receivers().end());
    Ref<GameObject> ref(act);
    destroy(act);
    // After this frame the object is gone: the reference reads empty and the script's entry has
    // left the list, so no later message can find it.
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(std::find(Messages::Receivers().begin(), Messages::Receivers().end(), static_cast<IMessagesReceiver*>(script)),
              Messages::Receivers().end());
}

TEST_F(MessagesTest, CoroutineSendDeliversAtItsFirstStep) {
    auto* go = GameObject::create("R");
    auto* r = go->addComponent<Recorder>();
    Messages::Register(r);
    // Starting the coroutine runs it to its first wait, and the message is sent before that. The
    // count is therefore 1 with no frame run, while the coroutine itself finishes only on the next
    // frame.
    auto h = r->startCoroutine(Messages::SendMessageCoroutine(Message({}, "cinematique_activate", nullptr, go)));
    EXPECT_EQ(r->got.size(), 1u);
    EXPECT_FALSE(h.done());
    frames(1);
    EXPECT_TRUE(h.done());
}

}  // namespace
