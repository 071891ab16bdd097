// The indexed search against a plain matcher that reads every card the slow way: the
// search text straight from each card's content, folded by ICU's transliterator, title
// first, a linear scan, groups in folder display order. Both must give the same groups
// for a multilingual library, in every state the search data can be in.

#include "CardSearch.h"
#include "AwaitTask.h"
#include "CardSearchData.h"
#include "ClipCard.h"
#include "ClipPreview.h"
#include "ClipStore.h"
#include "Folder.h"
#include "HTMLPlainText.h"
#include "L10n.h"
#include "ModelContext.h"
#include "SearchFolding.h"
#include "SearchIndexer.h"
#include "SearchSession.h"
#include "SortKeys.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/ustring.h>

#include <memory>

#include <pthread.h>
#include <sched.h>

using namespace pinora;

namespace {

// ---- the plain matcher --------------------------------------------------------------------

QString transliterated(const QString& text, const char* id)
{
    static QHash<QByteArray, std::shared_ptr<icu::Transliterator>> made;
    auto& transliterator = made[QByteArray(id)];
    if (!transliterator) {
        UErrorCode error = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id),
                                                                 UTRANS_FORWARD, error));
        EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
    }
    icu::UnicodeString value(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(value);
    return QString(reinterpret_cast<const QChar*>(value.getBuffer()), value.length());
}

// Case-, diacritic- and width-insensitive form, English casing rules.
QString plainFold(const QString& text)
{
    // Texts repeat across queries; fold each once.
    static QHash<QString, QString> folds;
    if (auto it = folds.constFind(text); it != folds.constEnd())
        return *it;
    const QString narrow =
        transliterated(text, "Fullwidth-Halfwidth; NFD; [:Nonspacing Mark:] Remove");
    std::vector<UChar> buffer(std::size_t(narrow.size()) * 3 + 1);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(buffer.data(), int32_t(buffer.size()),
                                         reinterpret_cast<const UChar*>(narrow.utf16()),
                                         int32_t(narrow.size()), U_FOLD_CASE_DEFAULT, &error);
    const QString folded(reinterpret_cast<const QChar*>(buffer.data()), length);
    return folds[text] = transliterated(folded, "NFD; [:Nonspacing Mark:] Remove; NFC");
}

QString plainSearchText(const ClipCard& card)
{
    switch (card.type()) {
    case ClipType::text:
    case ClipType::link:
    case ClipType::color:
        return card.content();
    case ClipType::image:
        return ClipPreview::prefix(card.content(), 1000, 2048);
    case ClipType::other:
        return card.canonicalUTI().isEmpty() ? l10n::text(QStringLiteral("clipType.other"))
                                             : card.canonicalUTI();
    case ClipType::richText: {
        // Every query looks at the same cards; convert each once.
        static QHash<QString, QString> converted;
        auto it = converted.constFind(card.content());
        if (it == converted.constEnd())
            it = converted.insert(card.content(), HTMLPlainText::plainText(card.content(), 32768));
        return *it;
    }
    }
    return {};
}

// The live cards and folders of the library as they stand, with each card's title and
// search text folded once: a state is searched for many queries, and reading and folding
// every card for each of them made the comparison cost more than the search it checks.
class PlainLibrary {
public:
    explicit PlainLibrary(ModelContext& context)
    {
        FetchDescriptor<ClipCard> live;
        live.predicate = CardKey::deletedAt.isNull();
        auto cards = context.fetch(live);
        EXPECT_TRUE(bool(cards));
        for (const auto& card : cards ? *cards : QList<std::shared_ptr<ClipCard>>{}) {
            if (card->folderID())
                m_cards.push_back(
                    {card, plainFold(card->title()), plainFold(plainSearchText(*card))});
        }
        m_folders = Folder::live(context);
    }

    QList<SearchGroup> groups(const QString& query) const
    {
        const QString folded = plainFold(query);
        if (folded.isEmpty())
            return {};
        QHash<QUuid, QList<std::shared_ptr<ClipCard>>> byFolder;
        for (const Card& card : m_cards) {
            if (card.title.contains(folded) || card.text.contains(folded))
                byFolder[*card.card->folderID()].append(card.card);
        }
        QList<SearchGroup> groups;
        for (const auto& folder : m_folders) {
            auto found = byFolder.value(folder->id());
            if (found.isEmpty())
                continue;
            std::sort(found.begin(), found.end(),
                      [](const auto& a, const auto& b) { return ClipCard::folderOrder(a, b); });
            SearchGroup group{folder->id(), folder->name(), {}};
            for (const auto& card : found)
                group.cardIDs.append(card->id());
            groups.append(group);
        }
        return groups;
    }

private:
    struct Card {
        std::shared_ptr<ClipCard> card;
        QString title;
        QString text;
    };
    std::vector<Card> m_cards;
    QList<std::shared_ptr<Folder>> m_folders;
};

QList<SearchGroup> plainGroups(ModelContext& context, const QString& query)
{
    return PlainLibrary(context).groups(query);
}

// ---- a multilingual library ---------------------------------------------------------------

const QStringList words{
    QStringLiteral("Straße"),    QStringLiteral("STRASSE"),
    QStringLiteral("café"),      QStringLiteral("CAFÉ"),
    QStringLiteral("naïve"),     QStringLiteral("Ångström"),
    QStringLiteral("résumé"),    QStringLiteral("Zürich"),
    QStringLiteral("Ｆｕｌｌ"),  QStringLiteral("ｗｉｄｔｈ"),
    QStringLiteral("１２３"),    QStringLiteral("Αθήνα"),
    QStringLiteral("ΑΘΗΝΑ"),     QStringLiteral("Ёлка"),
    QStringLiteral("москва"),    QStringLiteral("東京"),
    QStringLiteral("日本語"),    QStringLiteral("한국어"),
    QStringLiteral("مرحبا"),     QStringLiteral("paste"),
    QStringLiteral("Clipboard"), QStringLiteral("e\u0301te\u0301"),
    QStringLiteral("façade"),    QStringLiteral("ÇA"),
    QStringLiteral("quote\"d"),  QStringLiteral("100%"),
    QStringLiteral("a*b"),       QStringLiteral("  "),
    QStringLiteral("x"),         QStringLiteral("ß"),
};

QString sentence(QRandomGenerator& random, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << words[random.bounded(int(words.size()))];
    return out.join(random.bounded(4) == 0 ? QStringLiteral("  ") : QStringLiteral(" "));
}

QString richText(QRandomGenerator& random, bool huge)
{
    QString html = QStringLiteral("<p><b>") + sentence(random, 3) +
                   QStringLiteral("</b> &amp; <i>") + sentence(random, 4) +
                   QStringLiteral("</i></p><div class=\"markup\">") + sentence(random, 2) +
                   QStringLiteral("</div>");
    if (huge) {
        while (html.size() < 33000)
            html +=
                QStringLiteral("<p>filler text ") + sentence(random, 2) + QStringLiteral("</p>");
        // Past the first 32,768 characters: never searched.
        html += QStringLiteral("<p>zebrafinch Überlauf</p>");
    }
    return html;
}

struct Library {
    pinora::testing::FreshContainer home;
    ModelConfiguration configuration = ClipStore::configuration(QStringLiteral("group.test"));
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    QList<std::shared_ptr<Folder>> folders;
    QRandomGenerator random{20261216};
    int richCards = 0;

    Library()
    {
        container = *ClipStore::makeContainer(configuration);
        context = std::make_unique<ModelContext>(container);
        // Two folders share a sort order so that their ids decide.
        for (int i = 0; i < 6; ++i) {
            auto folder = Folder::make(QStringLiteral("Folder %1").arg(i), i == 4 ? 2 : i);
            context->insert(folder);
            folders << folder;
        }
        EXPECT_TRUE(bool(context->save()));
    }

    void addCards(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int kind = random.bounded(10);
            const ClipType type = kind < 4   ? ClipType::text
                                  : kind < 5 ? ClipType::link
                                  : kind < 7 ? ClipType::richText
                                  : kind < 8 ? ClipType::image
                                  : kind < 9 ? ClipType::color
                                             : ClipType::other;
            // A few texts past the searched length show where it ends; each costs every
            // search that reads the cards.
            const bool huge = type == ClipType::richText && richCards++ % 25 == 0;
            QString content = type == ClipType::richText ? richText(random, huge)
                                                         : sentence(random, 1 + random.bounded(8));
            const QString title = random.bounded(3) == 0 ? sentence(random, 2) : QString();
            auto folder = folders[random.bounded(int(folders.size()))];
            auto card = ClipCard::make(title, content, type, folder);
            card->setSortKey(SortKeys::pad(SortKeys::base + random.bounded(50) * 1000));
            if (type == ClipType::other && random.bounded(2) == 0)
                card->setCanonicalUTI(QStringLiteral("com.example.Données"));
            const int fate = random.bounded(20);
            if (fate == 0)
                card->setDeletedAt(QDateTime::currentDateTimeUtc());
            else if (fate == 1)
                card->setFolderID(std::nullopt);
            else if (fate == 2)
                card->setFolderID(QUuid::createUuid());
            context->insert(card);
        }
        ASSERT_TRUE(bool(context->save()));
    }

    // Edits, moves, soft and hard deletions, and a deleted folder.
    void churn()
    {
        FetchDescriptor<ClipCard> all;
        auto cards = *context->fetch(all);
        for (int i = 0; i < cards.size(); i += 7) {
            auto& card = cards[i];
            switch (i % 5) {
            case 0:
                card->setContent(sentence(random, 3));
                break;
            case 1:
                card->setTitle(sentence(random, 1));
                break;
            case 2:
                card->setDeletedAt(QDateTime::currentDateTimeUtc());
                break;
            case 3:
                card->setFolderID(folders[random.bounded(int(folders.size()))]->id());
                break;
            case 4:
                context->remove(card);
                break;
            }
        }
        folders[3]->setDeletedAt(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(bool(context->save()));
    }

    QStringList queries()
    {
        QStringList out{QStringLiteral("strasse"),    QStringLiteral("STRAßE"),
                        QStringLiteral("ß"),          QStringLiteral("ss"),
                        QStringLiteral("CAFE"),       QStringLiteral("cafe\u0301"),
                        QStringLiteral("full"),       QStringLiteral("ＷＩＤＴＨ"),
                        QStringLiteral("12"),         QStringLiteral("αθηνα"),
                        QStringLiteral("ЕЛКА"),       QStringLiteral("東京"),
                        QStringLiteral("京"),         QStringLiteral("한"),
                        QStringLiteral("ete"),        QStringLiteral(" "),
                        QStringLiteral("  "),         QStringLiteral("   "),
                        QStringLiteral("\""),         QStringLiteral("te\"d"),
                        QStringLiteral("%"),          QStringLiteral("*"),
                        QStringLiteral("markup"),     QStringLiteral("amp"),
                        QStringLiteral("&"),          QStringLiteral("zebrafinch"),
                        QStringLiteral("uberlauf"),   QStringLiteral("donnees"),
                        QStringLiteral("clipType"),   QStringLiteral("nothing-at-all"),
                        QStringLiteral("x"),          QStringLiteral("X "),
                        QStringLiteral("filler text")};
        // Pieces of the texts themselves, one to six characters, in other cases.
        for (int i = 0; i < 60; ++i) {
            const QString source = sentence(random, 2);
            const int length = 1 + random.bounded(6);
            const int from = random.bounded(std::max<qsizetype>(1, source.size() - length + 1));
            QString piece = source.mid(from, length);
            out << (i % 2 ? piece.toUpper() : piece);
        }
        return out;
    }
};

// Child: saves one card into the store at args[0] through the plain persistence layer.
int saveCard(const QStringList& args)
{
    ModelConfiguration configuration;
    configuration.url = args.value(0);
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        return 2;
    ModelContext context(*container);
    auto folder = Folder::live(context).value(0);
    context.insert(
        ClipCard::make(QString(), QStringLiteral("Sea otters hold hands"), ClipType::text, folder));
    return context.save() ? 0 : 3;
}
PINORA_CHILD_ROLE("save-card", saveCard);

class SearchAgainstPlainMatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<Library>();
        reader = ClipStore::makeReadingContext(library->configuration).value();
        ASSERT_TRUE(bool(CardSearchData::prepareConnection(reader->container()->connection())));
    }

    SqliteConnection& indexing() { return library->container->connection(); }

    void expectSameGroups(const char* state)
    {
        const QStringList queries = library->queries();
        const PlainLibrary plain(*library->context);
        int found = 0;
        for (const QString& query : queries) {
            // The groups as they come, folder after folder, must add up to the result.
            QList<SearchGroup> streamed;
            int parts = 0;
            const SearchOutcome fast = CardSearch::searchNow(
                *reader, live, query, english, {}, [&](const QList<SearchGroup>& groups) {
                    EXPECT_FALSE(groups.isEmpty()) << "an empty run is not handed on";
                    streamed += groups;
                    ++parts;
                });
            ASSERT_FALSE(fast.error) << fast.error->message.toStdString();
            EXPECT_EQ(fast.groups, plain.groups(query))
                << state << ", query \"" << query.toStdString() << '"';
            EXPECT_EQ(streamed, fast.groups)
                << state << ", streamed for \"" << query.toStdString() << '"';
            found += fast.groups.isEmpty() ? 0 : 1;
            streamedInParts += parts > 1 ? 1 : 0;
        }
        // The comparison means something only if most queries find cards.
        EXPECT_GT(found, queries.size() / 2) << state;
    }

    // Searches every prefix of each query in turn, as typing it does, and then, when
    // asked, the shorter ones again, as erasing it does; each compared with the plain
    // matcher.
    void expectSameGroupsWhileTyping(const QStringList& queries, const char* state,
                                     bool thenErase = false)
    {
        const PlainLibrary plain(*library->context);
        for (const QString& query : queries) {
            std::vector<qsizetype> lengths;
            for (qsizetype length = 1; length <= query.size(); ++length)
                lengths.push_back(length);
            for (qsizetype length = query.size() - 1; thenErase && length >= 1; --length)
                lengths.push_back(length);
            for (qsizetype length : lengths) {
                const QString typed = query.left(length);
                if (typed.back().isHighSurrogate())
                    continue;
                const SearchOutcome fast = CardSearch::searchNow(*reader, live, typed, english);
                ASSERT_FALSE(fast.error) << fast.error->message.toStdString();
                EXPECT_EQ(fast.groups, plain.groups(typed))
                    << state << ", typed \"" << typed.toStdString() << '"';
            }
        }
    }

    void indexSome(int cards)
    {
        ASSERT_TRUE(bool(CardSearchData::prepareConnection(indexing())));
        ASSERT_TRUE(bool(CardSearchData::install(indexing(), english)));
        ASSERT_TRUE(bool(CardSearchData::indexQueued(indexing(), english, cards, 1 << 30)));
    }

    void indexAll()
    {
        ASSERT_TRUE(bool(CardSearchData::prepareConnection(indexing())));
        ASSERT_TRUE(bool(CardSearchData::install(indexing(), english)));
        for (;;) {
            auto batch = CardSearchData::indexQueued(indexing(), english, 50, 1 << 20);
            ASSERT_TRUE(bool(batch));
            if (batch->done == 0)
                break;
        }
        EXPECT_EQ(*CardSearchData::queuedCount(indexing()), 0);
    }

    const QLocale english{QLocale::English, QLocale::UnitedStates};
    std::unique_ptr<Library> library;
    std::unique_ptr<ModelContext> reader;
    CardSearchData::LiveCards live;
    // Searches whose groups came in more than one run.
    int streamedInParts = 0;
};

} // namespace

TEST_F(SearchAgainstPlainMatcher, SameGroupsBeforeDuringAndAfterIndexing)
{
    library->addCards(400);
    expectSameGroups("no search data");
    indexSome(150);
    expectSameGroups("partly indexed");
    indexAll();
    streamedInParts = 0;
    expectSameGroups("indexed");
    EXPECT_GT(streamedInParts, 10) << "the indexed search hands groups on as it goes";
    library->addCards(100);
    library->churn();
    expectSameGroups("changed after indexing");
    indexAll();
    expectSameGroups("indexed again");
}

TEST_F(SearchAgainstPlainMatcher, FoldingRulesOfAnotherLocaleFoldEverythingAgain)
{
    library->addCards(30);
    indexAll();
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    ASSERT_TRUE(bool(CardSearchData::install(indexing(), turkish)));
    EXPECT_EQ(*CardSearchData::queuedCount(indexing()), 30);
    ASSERT_TRUE(bool(CardSearchData::install(indexing(), turkish)));
    EXPECT_EQ(*CardSearchData::queuedCount(indexing()), 30);
}

TEST_F(SearchAgainstPlainMatcher, CardsChangedWhileTheirBatchFoldsAheadAreIndexedAgain)
{
    library->addCards(300);
    ASSERT_TRUE(bool(CardSearchData::prepareConnection(indexing())));
    ASSERT_TRUE(bool(CardSearchData::install(indexing(), english)));
    CardSearchData::QueueIndexer indexer(indexing(), english, 40, 1 << 30);
    auto first = indexer.next();
    ASSERT_TRUE(bool(first));
    EXPECT_EQ(first->done, 40);
    // The next batch is folding now; some of its cards change, some go.
    library->churn();
    int changedMeanwhile = 0;
    for (;;) {
        auto batch = indexer.next();
        ASSERT_TRUE(bool(batch));
        changedMeanwhile += batch->changedMeanwhile;
        if (batch->done == 0 && batch->changedMeanwhile == 0)
            break;
    }
    EXPECT_GT(changedMeanwhile, 0);
    EXPECT_EQ(*CardSearchData::queuedCount(indexing()), 0);
    expectSameGroups("indexed while changing");
}

TEST_F(SearchAgainstPlainMatcher, SearchDataOfAnEarlierLayoutIsBuiltAgain)
{
    library->addCards(120);
    indexAll();
    // The layout an earlier build left: an index SQLite tokenized from the folded texts
    // itself, and no layout recorded.
    ASSERT_TRUE(bool(indexing().exec(QStringLiteral(
        "DROP TABLE CardSearchGrams; DELETE FROM CardSearchMeta WHERE key = 'layout'; "
        "CREATE VIRTUAL TABLE CardSearchIndex USING fts5(title, head, rest, "
        "content='CardSearchText', content_rowid='card', tokenize='pinora_grams', "
        "detail='none'); INSERT INTO CardSearchIndex (CardSearchIndex) VALUES ('rebuild');"))));
    EXPECT_FALSE(*CardSearchData::isInstalled(indexing()));
    expectSameGroups("earlier layout");

    ASSERT_TRUE(bool(CardSearchData::install(indexing(), english)));
    EXPECT_EQ(*CardSearchData::queuedCount(indexing()), 120);
    const auto tables = [&] {
        QStringList names;
        auto statement = indexing().prepare(
            QStringLiteral("SELECT name FROM sqlite_schema WHERE name LIKE 'CardSearch%' AND "
                           "type = 'table' ORDER BY name"));
        SqliteQuery q(indexing(), *statement);
        while (*q.next())
            names << std::get<QString>(q.column(0));
        return names;
    };
    EXPECT_FALSE(tables().contains(QStringLiteral("CardSearchIndex")));
    EXPECT_TRUE(tables().contains(QStringLiteral("CardSearchGrams")));
    expectSameGroups("earlier layout dropped");
    indexAll();
    expectSameGroups("built again");
    // Once built, opening it again queues nothing.
    ASSERT_TRUE(bool(CardSearchData::install(indexing(), english)));
    EXPECT_EQ(*CardSearchData::queuedCount(indexing()), 0);
}

TEST_F(SearchAgainstPlainMatcher, CardsSavedByAnotherProcessAreFound)
{
    library->addCards(20);
    indexAll();
    // The other process registers nothing for the search data: the triggers alone queue
    // its card.
    const auto child =
        pinora::testing::runChild(QStringLiteral("save-card"), {library->configuration.url});
    ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_EQ(*CardSearchData::queuedCount(indexing()), 1);
    expectSameGroups("written elsewhere");
    const auto queued = CardSearch::searchNow(*reader, live, QStringLiteral("OTTERS"), english);
    ASSERT_EQ(queued.groups.size(), 1);
    indexAll();
    EXPECT_EQ(CardSearch::searchNow(*reader, live, QStringLiteral("OTTERS"), english).groups,
              queued.groups);
}

TEST_F(SearchAgainstPlainMatcher, CardsMovedToAnotherFolderAreFoundThere)
{
    library->addCards(80);
    indexAll();
    // Search data the former layout left, whose triggers did not follow moves: it is
    // built again, and from then on a move queues the card.
    ASSERT_TRUE(bool(indexing().exec(QStringLiteral(
        "UPDATE CardSearchMeta SET value = '2' WHERE key = 'layout'; "
        "DROP TRIGGER ClipCard_searchUpdate; "
        "CREATE TRIGGER ClipCard_searchUpdate AFTER UPDATE OF title ON ClipCard "
        "BEGIN INSERT OR REPLACE INTO CardSearchQueue (card, stamp) VALUES (new.pk, random()); "
        "END;"))));
    indexAll();
    FetchDescriptor<ClipCard> all;
    auto cards = *library->context->fetch(all);
    int moved = 0;
    for (const auto& card : cards) {
        if (card->deletedAt() || !card->folderID() || moved == 10)
            continue;
        const auto to = library->folders[(moved++ % 5) + 1];
        if (to->id() != *card->folderID())
            card->setFolderID(to->id());
    }
    ASSERT_TRUE(bool(library->context->save()));
    EXPECT_GT(*CardSearchData::queuedCount(indexing()), 0);
    expectSameGroups("moved, not indexed yet");
    indexAll();
    expectSameGroups("moved and indexed");
}

TEST_F(SearchAgainstPlainMatcher, CardsWhoseRowsTheIndexCannotNumberAreStillFound)
{
    library->addCards(60);
    // Rows past what an index entry holds beside its folder, as a store whose numbering
    // was moved far up would have.
    ASSERT_TRUE(bool(indexing().exec(
        QStringLiteral("UPDATE ClipCard SET pk = pk + 2199023255552 WHERE pk % 3 = 0; "
                       "UPDATE ClipCardBody SET pk = pk + 2199023255552 WHERE pk % 3 = 0"))));
    indexAll();
    expectSameGroups("rows past the index's numbering");
    library->churn();
    indexAll();
    expectSameGroups("changed and indexed again");
}

TEST(SearchFolding, MeetsIcuCollationOnWholeWords)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QString text, query;
        bool found;
    } cases[] = {
        {QStringLiteral("CAFÉ AU LAIT"), QStringLiteral("cafe"), true},
        {QStringLiteral("cafe"), QStringLiteral("CAFÉ"), true},
        {QStringLiteral("große Straße"), QStringLiteral("STRASSE"), true},
        {QStringLiteral("STRASSE"), QStringLiteral("straße"), true},
        {QStringLiteral("Ｆｕｌｌ width"), QStringLiteral("full"), true},
        {QStringLiteral("full width"), QStringLiteral("ＦＵＬＬ"), true},
        {QStringLiteral("Αθήνα"), QStringLiteral("ΑΘΗΝΑ"), true},
        {QStringLiteral("e\u0301te\u0301"), QStringLiteral("ÉTÉ"), true},
        {QStringLiteral("한국어"), QStringLiteral("하"), false},
        {QStringLiteral("a  b"), QStringLiteral("  "), true},
        {QStringLiteral("a b"), QStringLiteral("  "), false},
        {QStringLiteral("cafe"), QStringLiteral(" cafe"), false},
    };
    for (const Case& c : cases) {
        const QString query = SearchFolding::fold(c.query, english);
        EXPECT_EQ(SearchFolding::fold(c.text, english).contains(query), c.found)
            << c.text.toStdString() << " / " << c.query.toStdString();
    }
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    EXPECT_EQ(SearchFolding::fold(QStringLiteral("DİYARBAKIR"), turkish),
              QStringLiteral("diyarbakır"));
    EXPECT_NE(SearchFolding::key(turkish), SearchFolding::key(english));
}

TEST(SearchIndexer, BuildsTheSearchDataInTheBackgroundAndFollowsSaves)
{
    Library library;
    library.addCards(120);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    SearchIndexer indexer(library.configuration, english);
    bool idle = false;
    QObject::connect(&indexer, &SearchIndexer::idle, [&] { idle = true; });
    indexer.start();
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return idle; }, 30000));
    auto reader = ClipStore::makeReadingContext(library.configuration).value();
    ASSERT_TRUE(bool(CardSearchData::prepareConnection(reader->container()->connection())));
    EXPECT_EQ(*CardSearchData::queuedCount(reader->container()->connection()), 0);

    idle = false;
    auto card = ClipCard::make(QString(), QStringLiteral("Überraschung"), ClipType::text,
                               library.folders[0]);
    library.context->insert(card);
    ASSERT_TRUE(bool(library.context->save()));
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return idle; }, 30000));
    EXPECT_EQ(*CardSearchData::queuedCount(reader->container()->connection()), 0);
    CardSearchData::LiveCards live;
    const auto outcome = CardSearch::searchNow(*reader, live, QStringLiteral("uberr"), english);
    ASSERT_EQ(outcome.groups.size(), 1);
    EXPECT_EQ(outcome.groups[0].cardIDs, QList<QUuid>{card->id()});
}

TEST(CardSearch, SearchesOffTheGuiThreadAndANewerSearchSupersedesTheOlder)
{
    Library library;
    library.addCards(50);
    CardSearch search(library.configuration, QLocale(QLocale::English));
    auto first = search.search(QStringLiteral("paste"));
    auto second = search.search(QStringLiteral("clipboard"));
    const auto older = pinora::testing::run(std::move(first));
    const auto newer = pinora::testing::run(std::move(second));
    ASSERT_TRUE(older && newer);
    EXPECT_TRUE(older->superseded);
    EXPECT_FALSE(newer->superseded);
    EXPECT_FALSE(newer->error);
    EXPECT_EQ(newer->groups, plainGroups(*library.context, QStringLiteral("clipboard")));
}

TEST(CardSearch, ANewerSearchCutsTheStreamOfTheOlderShort)
{
    Library library;
    library.addCards(300);
    const QLocale english(QLocale::English);
    SqliteConnection& connection = library.container->connection();
    ASSERT_TRUE(bool(CardSearchData::prepareConnection(connection)));
    ASSERT_TRUE(bool(CardSearchData::install(connection, english)));
    ASSERT_TRUE(bool(CardSearchData::indexQueued(connection, english, 1000, 1 << 30)));
    CardSearch search(library.configuration, english);
    QObject receiver;
    QList<QList<SearchGroup>> olderRuns;
    QList<SearchGroup> newerGroups;
    std::optional<QCoro::Task<SearchOutcome>> newer;
    const auto startNewer = [&] {
        newer = search.search(QStringLiteral("clipboard"), &receiver,
                              [&](const QList<SearchGroup>& groups) { newerGroups += groups; });
    };
    // The newer search starts as the first run of the older one arrives; whatever the
    // older one had found by then, nothing more of it may show.
    auto older = search.search(QStringLiteral(" "), &receiver, [&](const QList<SearchGroup>& g) {
        olderRuns << g;
        if (!newer)
            startNewer();
    });
    const auto olderOutcome = pinora::testing::run(std::move(older));
    ASSERT_TRUE(newer && olderOutcome);
    const auto newerOutcome = pinora::testing::run(std::move(*newer));
    ASSERT_TRUE(newerOutcome);
    EXPECT_TRUE(olderOutcome->superseded);
    EXPECT_EQ(olderRuns.size(), 1);
    EXPECT_FALSE(newerOutcome->superseded);
    const auto expected = plainGroups(*library.context, QStringLiteral("clipboard"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(newerOutcome->groups, expected);
    // A search that ends before its runs are looked at drops them: its outcome holds them.
    EXPECT_EQ(newerGroups, expected.mid(0, newerGroups.size()));

    // A search started and replaced before the GUI thread looks again hands on nothing.
    QList<SearchGroup> replacedGroups;
    auto replaced = search.search(QStringLiteral("paste"), &receiver,
                                  [&](const QList<SearchGroup>& g) { replacedGroups += g; });
    auto latest = search.search(QStringLiteral("x"));
    // Whether the replaced search still ran when the latest began is up to its worker;
    // either way none of its runs may reach the receiver.
    ASSERT_TRUE(pinora::testing::run(std::move(replaced)));
    EXPECT_FALSE(pinora::testing::run(std::move(latest))->superseded);
    EXPECT_TRUE(replacedGroups.isEmpty());
}

TEST(SearchSession, SearchesTheDebouncedTextAndAgainWhenTheLibraryChanges)
{
    Library library;
    library.addCards(40);
    CardSearch search(library.configuration, QLocale(QLocale::English));
    struct Immediate final : DebounceTimer {
        void start(std::chrono::milliseconds, std::function<void()> fire) override { fire(); }
        void stop() override {}
    };
    SearchSession session(search, QStringLiteral("nothing-at-all"), std::make_unique<Immediate>());
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return !session.isBusy(); }));
    EXPECT_TRUE(session.groups().isEmpty());

    session.setSearchText(QStringLiteral("wombat"));
    auto card =
        ClipCard::make(QStringLiteral("Wombat"), QString(), ClipType::text, library.folders[1]);
    library.context->insert(card);
    ASSERT_TRUE(bool(library.context->save()));
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return !session.groups().isEmpty(); }));
    EXPECT_EQ(session.groups().first().cardIDs, QList<QUuid>{card->id()});
}

// Keeps the calling thread and the threads it starts on one processor; `yield()` then lets
// every other thread there run before this one, as on a loaded machine where the GUI
// thread loses the processor to the worker it just woke. Both are undone at the end.
class OneBusyProcessor {
public:
    OneBusyProcessor()
    {
        pthread_getaffinity_np(pthread_self(), sizeof(m_affinity), &m_affinity);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_affinity)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
    }
    ~OneBusyProcessor()
    {
        unyield();
        pthread_setaffinity_np(pthread_self(), sizeof(m_affinity), &m_affinity);
    }
    OneBusyProcessor(const OneBusyProcessor&) = delete;
    OneBusyProcessor& operator=(const OneBusyProcessor&) = delete;

    void yield()
    {
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    }
    void unyield()
    {
        sched_param normal{};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    }

private:
    cpu_set_t m_affinity{};
};

// The worker can be done with the first search before the session awaits it, and the
// answer then comes at once; it still reaches the results, which can only listen to the
// session once it is made.
TEST(SearchSession, TheFirstAnswerReachesTheOwnerWhenTheWorkerIsDoneAtOnce)
{
    Library library;
    library.addCards(40);
    const QString query = QStringLiteral("clipboard");
    const auto expected = plainGroups(*library.context, query);
    ASSERT_FALSE(expected.isEmpty());
    OneBusyProcessor processor;
    CardSearch search(library.configuration, QLocale(QLocale::English));
    // The worker thread and its reader are made on the one processor, at normal priority,
    // and the pages the search reads are in its cache.
    ASSERT_TRUE(pinora::testing::run(search.search(query)));

    processor.yield();
    auto session = std::make_unique<SearchSession>(search, query);
    processor.unyield();
    QSignalSpy answered(session.get(), &SearchSession::groupsChanged);
    QSignalSpy settled(session.get(), &SearchSession::busyChanged);
    EXPECT_TRUE(session->isBusy()) << "busy from the start, until the first answer";
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return !session->isBusy(); }));
    EXPECT_EQ(session->groups(), expected);
    EXPECT_EQ(answered.count(), 1) << "the owner hears of the first groups";
    EXPECT_GE(settled.count(), 1) << "and that the search is done";
}

TEST_F(SearchAgainstPlainMatcher, LongTextsAreFoundAcrossWhereTheyAreSplit)
{
    // Texts of about 1,500 characters are kept in two overlapping parts; queries that
    // straddle the split, short and long, must still be found, as must those that
    // straddle the windows in which the second part is read (4 KiB, then doubling, from
    // 1,436 characters in).
    const QString needle = QStringLiteral("Kängurus springen über Zäune, die höher sind als sie "
                                          "selbst, und landen sicher auf allen vieren");
    for (int offset :
         {1400, 1430, 1440, 1470, 1499, 1500, 1520, 5500, 5530, 13700, 13720, 30080, 30110}) {
        QString text = QString(offset, QLatin1Char('a')) + needle + QString(2000, QLatin1Char('b'));
        library->context->insert(
            ClipCard::make(QString(), text, ClipType::text, library->folders[offset % 5]));
    }
    // Astral characters count as one character each, in both parts.
    library->context->insert(
        ClipCard::make(QString(), QString(1480, QChar(0x20AC)) + QString::fromUcs4(U"𝄞𝄞𝄞 ende"),
                       ClipType::text, library->folders[0]));
    ASSERT_TRUE(bool(library->context->save()));
    indexAll();
    const PlainLibrary plain(*library->context);
    for (const QString& query :
         {needle, needle.left(30), needle.mid(20, 66), needle.mid(30, 40), needle.toUpper(),
          QStringLiteral("aaaakangurus"), QStringLiteral("bbbb"), QStringLiteral("€𝄞𝄞𝄞 ende"),
          QStringLiteral("𝄞"), QStringLiteral("€𝄞"), QStringLiteral("xyz")}) {
        EXPECT_EQ(CardSearch::searchNow(*reader, live, query, english).groups, plain.groups(query))
            << query.toStdString();
    }
}

TEST_F(SearchAgainstPlainMatcher, TypingOnGivesTheGroupsOfASearchAfresh)
{
    library->addCards(300);
    const QStringList typed{QStringLiteral("filler text Zürich"),
                            QStringLiteral("STRASSE Straße"),
                            QStringLiteral("straße"),
                            QStringLiteral("ＦＵＬＬ ｗｉｄｔｈ"),
                            QStringLiteral("    "),
                            QStringLiteral("zebrafinch"),
                            QStringLiteral("café naïve résumé"),
                            QStringLiteral("한국어 東京"),
                            QStringLiteral("quote\"d 100%")};
    expectSameGroupsWhileTyping(typed, "no search data", true);
    indexSome(120);
    expectSameGroupsWhileTyping(typed, "partly indexed", true);
    indexAll();
    expectSameGroupsWhileTyping(typed, "indexed", true);
    expectSameGroupsWhileTyping(library->queries(), "indexed");
}

TEST_F(SearchAgainstPlainMatcher, TypingOnFindsOccurrencesPastTheFirstFind)
{
    // Each text holds the query typed so far early, and what it grows into only further
    // on: in the head, across the split, in the rest, and past the windows it is read in.
    const QString early = QStringLiteral("wallaby-hops ");
    for (int gap : {0, 10, 60, 200, 1300, 1480, 3000, 9000}) {
        const QString text =
            early + QString(gap, QLatin1Char('.')) + QStringLiteral("wallaby-sleeps") + early;
        library->context->insert(
            ClipCard::make(QString(), text, ClipType::text, library->folders[gap % 5]));
    }
    // And one whose title holds the start of the query and whose text holds all of it.
    library->context->insert(ClipCard::make(QStringLiteral("Wallaby-hops"),
                                            QStringLiteral("a wallaby-sleeps"), ClipType::text,
                                            library->folders[0]));
    ASSERT_TRUE(bool(library->context->save()));
    indexAll();
    expectSameGroupsWhileTyping({QStringLiteral("wallaby-sleeps"), QStringLiteral("WALLABY-HOPS ")},
                                "indexed", true);
    // Every card holds the whole query somewhere, so each must be found to the last key.
    qsizetype found = 0;
    for (const auto& group : plainGroups(*library->context, QStringLiteral("wallaby-sleeps")))
        found += group.cardIDs.size();
    EXPECT_EQ(found, 9);
}

TEST_F(SearchAgainstPlainMatcher, TypingOnAfterTheLibraryChangedLooksAtEveryCard)
{
    library->addCards(60);
    indexAll();
    ASSERT_TRUE(
        CardSearch::searchNow(*reader, live, QStringLiteral("wombat"), english).groups.isEmpty());
    // Saved by another connection between two keystrokes.
    auto card = ClipCard::make(QStringLiteral("Wombat burrow"), QString(), ClipType::text,
                               library->folders[1]);
    library->context->insert(card);
    ASSERT_TRUE(bool(library->context->save()));
    const auto outcome = CardSearch::searchNow(*reader, live, QStringLiteral("wombat b"), english);
    ASSERT_EQ(outcome.groups.size(), 1);
    EXPECT_EQ(outcome.groups[0].cardIDs, QList<QUuid>{card->id()});
}

TEST_F(SearchAgainstPlainMatcher, ASearchCutShortIsNoBoundForTheNext)
{
    library->addCards(400);
    const PlainLibrary plain(*library->context);
    // Each stops after it has looked at a few of the cards; the first has no search before
    // it, the second follows a complete one.
    for (const QStringList& typed :
         {QStringList{QStringLiteral("s"), QStringLiteral("st"), QStringLiteral("stra")},
          QStringList{QStringLiteral("e"), QStringLiteral("e "), QStringLiteral("e m")}}) {
        if (typed[0] == QStringLiteral("e")) {
            ASSERT_FALSE(CardSearch::searchNow(*reader, live, QStringLiteral("é"), english).error);
        }
        int asked = 0;
        const auto cancelled = [&] { return ++asked > 1; };
        const SearchOutcome cut =
            CardSearch::searchNow(*reader, live, typed[0], english, cancelled);
        ASSERT_FALSE(cut.error);
        EXPECT_NE(cut.groups, plain.groups(typed[0]));
        for (const QString& query : typed.mid(1)) {
            EXPECT_EQ(CardSearch::searchNow(*reader, live, query, english).groups,
                      plain.groups(query))
                << query.toStdString();
        }
    }
}
