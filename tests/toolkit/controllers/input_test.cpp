// Input givers and receivers paired by name through InputManager, in whatever order they
// register, and what happens when one of them goes away.
#include <string>
#include <vector>

#include "support/controllers_fixture.h"
#include "toolkit/controllers/input.h"

namespace toolkittest {

namespace {
// Names from the fixture's default identifier table.
const std::string kCamera = "0b7c9a52-41f1-4c53-9a57-0d6f0c1e7a03";
// Differs from kCamera only in its last digit, yet it has to count as a wholly separate name when
// pairing.
const std::string kHop = "0b7c9a52-41f1-4c53-9a57-0d6f0c1e7a01";
}  // namespace

// Stands in for a real giver and keeps its receiver list public, so a test can read straight from
// it whether the manager connected or disconnected someone.
class GiverProbe : public engine::Component, public InputGiver {
    WW_TYPE(GiverProbe)
public:
    // Has to hold its identifier before Initialize is called, because the pairing goes by this
    // value.
    GUIDSelect giverType;
    std::vector<InputReceiver*> receivers;
    const GUIDSelect& GiverType() const override { return giverType; }
    const std::vector<InputReceiver*>& Receivers() const override { return receivers; }
    void Register(InputReceiver* r) override {
        // Registering the same receiver twice leaves one entry; a second entry would make
        // UpdateReceivers deliver each input twice.
        if (std::find(receivers.begin(), receivers.end(), r) == receivers.end()) receivers.push_back(r);
    }
    // remove moves the kept pointers forward and erase cuts off the tail. A receiver that is not
    // in the list leaves it unchanged.
    void Unregister(InputReceiver* r) override { receivers.erase(std::remove(receivers.begin(), receivers.end(), r), receivers.end()); }
    void UpdateReceivers(engine::Vec3 input) override {
        // InputAxis must not register or unregister on this giver, since changing the vector would
        // invalidate the running loop.
        for (InputReceiver* r : receivers) r->InputAxis(input);
    }
};
WW_REGISTER(GiverProbe, "Tests.GiverProbe", engine::Component)

class ReceiverProbe : public engine::Component, public InputReceiver {
    WW_TYPE(ReceiverProbe)
public:
    GUIDSelect target;
    // Keeps the inputs in arrival order, so a test can check both how many came and what they
    // held.
    std::vector<engine::Vec3> inputs;
    const GUIDSelect& Target() const override { return target; }
    void InputAxis(engine::Vec3 input) override { inputs.push_back(input); }
};
WW_REGISTER(ReceiverProbe, "Tests.ReceiverProbe", engine::Component)

class InputManagerTest : public ToolkitTest {
protected:
    // Only creates the giver and sets its name. Tests call Initialize themselves, which lets them
    // choose the order of registration.
    GiverProbe* MakeGiver(const std::string& id) {
        auto* g = Make("Giver")->addComponent<GiverProbe>();
        g->giverType.value = id;
        return g;
    }
    ReceiverProbe* MakeReceiver(const std::string& id) {
        auto* r = Make("Receiver")->addComponent<ReceiverProbe>();
        r->target.value = id;
        return r;
    }
    // Fetches the instance on every call instead of keeping a reference, so a test that runs Init
    // again talks to the current manager.
    static InputManager& Manager() { return *InputManager::Instance(); }
};

TEST_F(InputManagerTest, GiversAreKeptUnderTheirReadableName) {
    GiverProbe* g = MakeGiver(kCamera);
    std::vector<std::string> announced;
    // Subscribed before Initialize because the name is announced during registration; a later
    // subscriber would miss it.
    Manager().onNewRegister.Add([&](const std::string& name) { announced.push_back(name); });
    // The probe is both a component and a giver; the cast says which side of it is being
    // registered.
    InputExtensions::Initialize(static_cast<InputGiver*>(g));
    EXPECT_EQ(Manager().GiverFor("Camera"), g);
    EXPECT_EQ(announced, std::vector<std::string>{"Camera"});
}

TEST_F(InputManagerTest, ReceiversConnectWhicheverRegistersFirst) {
    struct Case {
        const char* label;
        bool receiverFirst;
    };
    for (Case k : {Case{"giver first", false}, Case{"receiver first", true}}) {
        SCOPED_TRACE(k.label);
        // The giver of the first case is never destroyed, so under the same manager it would keep
        // the name Camera and the second case's giver would be ignored.
        ManagedEnvironment::Instance().Init();  // a fresh manager per case
        GiverProbe* g = MakeGiver(kCamera);
        ReceiverProbe* r = MakeReceiver(kCamera);
        if (k.receiverFirst) {
            InputExtensions::Initialize(static_cast<InputReceiver*>(r));
            EXPECT_TRUE(g->receivers.empty());
            // With no giver yet, the receiver is neither connected nor lost: it is counted as
            // waiting until its name turns up.
            EXPECT_EQ(Manager().WaitingCount(), 1u);
            InputExtensions::Initialize(static_cast<InputGiver*>(g));
        } else {
            InputExtensions::Initialize(static_cast<InputGiver*>(g));
            InputExtensions::Initialize(static_cast<InputReceiver*>(r));
        }
        // From here on both orders must have led to the same state: one connection, nobody
        // waiting, no subscription left over.
        EXPECT_EQ(g->receivers, std::vector<InputReceiver*>{r});
        EXPECT_EQ(Manager().WaitingCount(), 0u);
        EXPECT_EQ(Manager().onNewRegister.Count(), 0u) << "the one-shot subscription is gone";
        g->UpdateReceivers({1, 2, 0});
        ASSERT_EQ(r->inputs.size(), 1u);
        EXPECT_EQ(r->inputs[0], (engine::Vec3{1, 2, 0}));
    }
}

TEST_F(InputManagerTest, AWaitingReceiverIgnoresGiversOfOtherNames) {
    ReceiverProbe* r = MakeReceiver(kCamera);
    InputExtensions::Initialize(static_cast<InputReceiver*>(r));
    GiverProbe* other = MakeGiver(kHop);
    // This registration is announced too, but under another name, so the receiver has to stay in
    // the waiting count.
    InputExtensions::Initialize(static_cast<InputGiver*>(other));
    EXPECT_TRUE(other->receivers.empty());
    EXPECT_EQ(Manager().WaitingCount(), 1u);
}

TEST_F(InputManagerTest, ASecondGiverOfTheSameNameIsIgnoredWhileTheFirstLives) {
    GiverProbe* first = MakeGiver(kCamera);
    GiverProbe* second = MakeGiver(kCamera);
    InputExtensions::Initialize(static_cast<InputGiver*>(first));
    InputExtensions::Initialize(static_cast<InputGiver*>(second));
    EXPECT_EQ(Manager().GiverFor("Camera"), first);

    // The ignored one leaving does not unplug the first.
    InputExtensions::Remove(static_cast<InputGiver*>(second));
    EXPECT_EQ(Manager().GiverFor("Camera"), first);

    // Destroyed without a call to Remove, so the manager has to find out by itself that the entry
    // is dead before it can accept the third giver.
    engine::destroyImmediate(first->gameObject());
    GiverProbe* third = MakeGiver(kCamera);
    InputExtensions::Initialize(static_cast<InputGiver*>(third));
    EXPECT_EQ(Manager().GiverFor("Camera"), third) << "a vanished giver gives up its place";
}

TEST_F(InputManagerTest, AReceiverOfAVanishedGiverIsDropped) {
    GiverProbe* g = MakeGiver(kCamera);
    InputExtensions::Initialize(static_cast<InputGiver*>(g));
    // The giver disappears without Remove, which leaves the manager to discover the dead entry
    // when the receiver asks for that name.
    engine::destroyImmediate(g->gameObject());
    ReceiverProbe* r = MakeReceiver(kCamera);
    InputExtensions::Initialize(static_cast<InputReceiver*>(r));
    // The lookup clears the dead entry, and the receiver is not put on the waiting list either.
    EXPECT_TRUE(Manager().givers.empty());
    EXPECT_EQ(Manager().WaitingCount(), 0u);
}

TEST_F(InputManagerTest, UnregisteringDisconnects) {
    GiverProbe* g = MakeGiver(kCamera);
    ReceiverProbe* r = MakeReceiver(kCamera);
    InputExtensions::Initialize(static_cast<InputGiver*>(g));
    InputExtensions::Initialize(static_cast<InputReceiver*>(r));
    // The receiver leaves while its giver is still registered, so the disconnection shows in the
    // giver's own list.
    InputExtensions::Remove(static_cast<InputReceiver*>(r));
    EXPECT_TRUE(g->receivers.empty());
    InputExtensions::Remove(static_cast<InputGiver*>(g));
    EXPECT_EQ(Manager().GiverFor("Camera"), nullptr);
}

TEST_F(InputManagerTest, AReceiverThatLeftOrVanishedBeforeItsGiverCameIsNotConnected) {
    ReceiverProbe* left = MakeReceiver(kCamera);
    ReceiverProbe* gone = MakeReceiver(kCamera);
    ReceiverProbe* stays = MakeReceiver(kCamera);
    // All three wait for the same name; two then drop out in different ways, one through Remove
    // and one by being destroyed.
    for (ReceiverProbe* r : {left, gone, stays}) InputExtensions::Initialize(static_cast<InputReceiver*>(r));
    InputExtensions::Remove(static_cast<InputReceiver*>(left));
    engine::destroyImmediate(gone->gameObject());
    GiverProbe* g = MakeGiver(kCamera);
    InputExtensions::Initialize(static_cast<InputGiver*>(g));
    // Only the receiver that is both alive and still registered may be connected; a pointer to the
    // destroyed one would dangle.
    EXPECT_EQ(g->receivers, std::vector<InputReceiver*>{stays});
}

}  // namespace toolkittest
