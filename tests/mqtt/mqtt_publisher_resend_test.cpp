// The order of what the publisher hands to its link around a reconnection, on a link whose
// sends and reports the test makes. The real link (libmosquitto) sends the unacknowledged
// messages again by itself once it is connected, on its own thread; a message handed over in
// the meantime could reach the broker before them.
#include "mqtt/mqtt_link.h"
#include "mqtt/mqtt_publisher.h"
#include "support/temp_workdir.h"
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::temp_workdir;

namespace {

class scripted_link final : public mqtt_link {
public:
    explicit scripted_link(std::vector<QByteArray>& sent) : sent_(sent) {}
    bool start() override { return true; }
    int publish(const QByteArray& topic, const QByteArray& payload, int, bool) override
    {
        sent_.push_back(topic.endsWith("/online") ? QByteArray("online") : payload);
        ids_.push_back(++last_id_);
        return last_id_;
    }
    void stop() override {}
    // The id the link gave the publication of this payload (its first handing over).
    int id_of(const QByteArray& payload) const
    {
        for (size_t i = 0; i < sent_.size(); ++i)
            if (sent_[i] == payload)
                return ids_[i];
        return -1;
    }

private:
    std::vector<QByteArray>& sent_;
    std::vector<int> ids_;
    int last_id_ = 0;
};

struct resend_fixture : ::testing::Test {
    temp_workdir dir;
    std::vector<QByteArray> sent;
    scripted_link* link = nullptr;
    std::unique_ptr<mqtt_publisher> publisher;
    void SetUp() override
    {
        mqtt_settings s;
        s.enabled = true;
        s.host = QStringLiteral("site-broker");
        s.station = QStringLiteral("st");
        publisher = std::make_unique<mqtt_publisher>(s, dir.file(QStringLiteral("mqtt-queue")));
        publisher->set_link_factory([this](const mqtt_settings&, const QByteArray&) {
            auto made = std::make_unique<scripted_link>(sent);
            link = made.get();
            return made;
        });
        ASSERT_TRUE(publisher->start());
        ASSERT_NE(link, nullptr);
    }
    void publish(std::initializer_list<const char*> payloads)
    {
        for (const char* p : payloads)
            publisher->publish(QStringLiteral("sys1/measurement"), QByteArray(p));
    }
    void acknowledge(const char* payload) { emit link->acknowledged(link->id_of(payload)); }
};

} // namespace

TEST_F(resend_fixture, new_messages_wait_until_the_link_has_sent_the_unacknowledged_again)
{
    publish({"m1", "m2", "m3"});
    emit link->connected();
    EXPECT_EQ(sent, (std::vector<QByteArray>{"online", "m1", "m2", "m3"}));
    acknowledge("m1");

    emit link->disconnected(QStringLiteral("The connection was lost."));
    publish({"m4", "m5"});
    emit link->connected();
    EXPECT_EQ(sent.size(), 5u) << "only the new \"online\": m2 and m3 go first, sent again by the link";
    EXPECT_EQ(publisher->sent_again(), 2);

    acknowledge("m2");
    EXPECT_EQ(sent.size(), 5u);
    acknowledge("m3");
    EXPECT_EQ(sent, (std::vector<QByteArray>{"online", "m1", "m2", "m3", "online", "m4", "m5"}));

    // With nothing left unacknowledged a reconnection holds nothing back.
    acknowledge("m4");
    acknowledge("m5");
    emit link->disconnected(QStringLiteral("The connection was lost."));
    publish({"m6"});
    emit link->connected();
    EXPECT_EQ(sent.back(), QByteArray("m6"));
    EXPECT_EQ(publisher->queued(), 1);
}
