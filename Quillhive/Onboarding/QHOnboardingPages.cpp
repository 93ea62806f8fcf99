// The welcome pages as documents: the built-in pages, media addresses and the HTML of a page.

#include "QHOnboardingWindowController.h"

#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHPreviewCSS.h"

namespace {

// The title goes in twice: as page.title, and as a level-one heading that opens the Markdown, with
// a blank line before the body. For "Get Started" the Markdown begins "# Get Started". Fields not
// set here keep their defaults.
QHOnboardingPage builtInPage(
    const QString &id, const QString &title, const QList<QHOnboardingPlatform> &platforms, const QString &body)
{
    QHOnboardingPage page;
    page.id = id;
    page.title = title;
    page.platforms = platforms;
    page.markdown = QStringLiteral("# ") + title + QStringLiteral("\n\n") + body;
    return page;
}

// pageHTML() puts these rules after the generated preview styles, so where two selectors weigh the
// same, these win by coming later.
const char *onboardingCSS = R"(html, body { overflow-x: hidden; }
body { padding: 16px 32px; font-size: 16px; }
h1 { font-size: 26px; }
h2 { font-size: 20px; }
)";

// Styles for the markup pageHTML() writes and the classes the script toggles. A slide is hidden
// unless it carries qh-slide-active, so exactly one slide must have that class for the carousel to
// look right. A class renamed here must also change in the script and in pageHTML().
QString carouselCSS(bool dark)
{
    const QString caption = dark ? QStringLiteral("rgba(255,255,255,0.5)") : QStringLiteral("rgba(0,0,0,0.45)");
    const QString button = dark ? QStringLiteral("rgba(255,255,255,0.1)") : QStringLiteral("rgba(0,0,0,0.05)");
    const QString hover = dark ? QStringLiteral("rgba(255,255,255,0.2)") : QStringLiteral("rgba(0,0,0,0.1)");
    const QString dot = dark ? QStringLiteral("rgba(255,255,255,0.3)") : QStringLiteral("rgba(0,0,0,0.2)");
    const QString active = dark ? QStringLiteral("rgba(255,255,255,0.8)") : QStringLiteral("rgba(0,0,0,0.6)");
    // One arg() call fills the five colours. The other percent signs, as in "100%;" or "-60%)",
    // are not followed by a digit, so they are not taken for markers and stay as they are. A new
    // rule with a percent sign directly before a digit would break this.
    return QStringLiteral(R"(.qh-video-container { margin: 0 0 10px 0; border-radius: 8px; overflow: hidden; }
.qh-hero-video { width: 100%; border-radius: 8px; }
.qh-carousel-single { margin: 0 0 10px 0; text-align: center; }
.qh-carousel { position: relative; margin: 0 0 10px 0; overflow: hidden; }
.qh-carousel-track { display: flex; transition: transform 0.35s ease; }
.qh-slide { min-width: 100%; box-sizing: border-box; text-align: center; display: none; }
.qh-slide-active { display: block; }
.qh-carousel-img { display: block; margin: 8px auto 0; max-width: 100%; max-height: 220px; border-radius: 8px; object-fit: contain; box-shadow: 0 2px 12px rgba(0,0,0,0.15); }
.qh-carousel-caption { font-size: 12px; color: %1; margin: 3px 0 0 0; font-style: italic; }
.qh-carousel-btn { position: absolute; top: 50%; transform: translateY(-60%); background: %2; border: none; border-radius: 50%; width: 32px; height: 32px; font-size: 20px; line-height: 30px; cursor: pointer; color: inherit; z-index: 2; transition: background 0.2s; }
.qh-carousel-btn:hover { background: %3; }
.qh-carousel-prev { left: 4px; }
.qh-carousel-next { right: 4px; }
.qh-carousel-dots { text-align: center; margin-top: 4px; }
.qh-dot { display: inline-block; width: 8px; height: 8px; border-radius: 50%; background: %4; margin: 0 4px; cursor: pointer; transition: background 0.2s; }
.qh-dot-active { background: %5; }
)")
        .arg(caption, button, hover, dot, active);
}

// Inline handlers cannot run under the page's policy: failures and clicks are heard here.
const char *carouselScript = R"(var qhCarouselIndex = 0;
function qhCarouselShow(i) {
  var slides = document.querySelectorAll('.qh-slide');
  var dots = document.querySelectorAll('.qh-dot');
  if (slides.length === 0) return;
  qhCarouselIndex = ((i % slides.length) + slides.length) % slides.length;
  for (var s = 0; s < slides.length; s++) slides[s].classList.toggle('qh-slide-active', s === qhCarouselIndex);
  for (var d = 0; d < dots.length; d++) dots[d].classList.toggle('qh-dot-active', d === qhCarouselIndex);
}
function qhCarouselNav(direction) { qhCarouselShow(qhCarouselIndex + direction); }
function qhCarouselDrop(img) {
  var slide = img.closest('.qh-slide');
  if (!slide) return;
  var slides = Array.prototype.slice.call(document.querySelectorAll('.qh-slide'));
  var position = slides.indexOf(slide);
  var dots = document.querySelectorAll('.qh-dot');
  if (position >= 0 && position < dots.length) dots[position].remove();
  slide.remove();
  var left = document.querySelectorAll('.qh-slide').length;
  var carousel = document.querySelector('.qh-carousel');
  if (left === 0) { if (carousel) carousel.remove(); return; }
  if (left === 1 && carousel) {
    carousel.querySelectorAll('.qh-carousel-btn, .qh-carousel-dots').forEach(function (e) { e.remove(); });
  }
  if (position >= 0 && position < qhCarouselIndex) qhCarouselIndex -= 1;
  qhCarouselShow(qhCarouselIndex);
}
document.addEventListener('error', function (event) {
  var target = event.target;
  if (!target || !target.closest) return;
  if (target.closest('.qh-video-container')) { target.closest('.qh-video-container').remove(); return; }
  if (target.closest('.qh-carousel-single')) { target.closest('.qh-carousel-single').remove(); return; }
  if (target.closest('.qh-slide')) qhCarouselDrop(target);
}, true);
document.addEventListener('click', function (event) {
  var target = event.target;
  if (!target || !target.closest) return;
  var nav = target.closest('[data-nav]');
  if (nav) { qhCarouselNav(parseInt(nav.getAttribute('data-nav'), 10)); return; }
  var dot = target.closest('.qh-dot');
  if (dot) qhCarouselShow(parseInt(dot.getAttribute('data-index'), 10));
});
)";

// Turns <, >, & and the double quote into entities. The single quote stays, so attributes filled
// with this text must be written in double quotes, as they are below.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString imageTag(const QString &url, const std::optional<QString> &alt)
{
    // Both values go in with one arg() call, which does not look for markers in text it has just
    // inserted. With two chained calls, an address holding "%2F" would have its "%2" replaced by
    // the alternative text. A missing text gives an empty alt attribute.
    return QStringLiteral("<img class=\"qh-carousel-img\" src=\"%1\" alt=\"%2\">")
        .arg(escaped(url), escaped(alt.value_or(QString())));
}

// No caption gives an empty string, so callers can append the result without a test; a caption
// that is present but empty still gives an empty paragraph.
QString captionTag(const std::optional<QString> &caption)
{
    return caption ? QStringLiteral("<p class=\"qh-carousel-caption\">%1</p>").arg(escaped(*caption)) : QString();
}

} // namespace

// The list order is the order of the pages. choosePages() returns this list as it is, without
// filtering by platform, so a page added here for another platform would be shown on Linux too.
QList<QHOnboardingPage> QHOnboardingWindowController::builtInPages()
{
    using P = QHOnboardingPlatform;
    return {
        builtInPage(QStringLiteral("welcome"), QStringLiteral("Welcome to Quillhive"), { P::all },
            QStringLiteral("Quillhive is a fast Markdown outliner for documents of any size.\n\n"
                           "Your notes are plain `.md` files in `~/Documents/Quillhive`: no database and no format of "
                           "our own. Headings, indented paragraphs, lists and tasks fold and unfold.")),
        builtInPage(QStringLiteral("your-collection"), QStringLiteral("Your Collection"), { P::all },
            QStringLiteral("- Every note is a plain `.md` file in `~/Documents/Quillhive`; its file name is the "
                           "note's title.\n"
                           "- Keep the folder in step between computers with the sync tool you already use.\n"
                           "- Fold any section, and drag folded paragraphs by their handle.\n"
                           "- Attachments and deleted notes are looked after out of sight.")),
        builtInPage(QStringLiteral("for-writers"), QStringLiteral("For Writers"), { P::all },
            QStringLiteral("- Focus mode: typewriter scrolling, paragraph dimming and sentence focus.\n"
                           "- Parts-of-speech colouring.\n"
                           "- Version history with snapshots and side-by-side comparison.\n"
                           "- Writing statistics in the inspector.\n"
                           "- Preview, and export to PDF, DOCX, EPUB, HTML, RTF and TextBundle.")),
        builtInPage(QStringLiteral("for-knowledge"), QStringLiteral("For Knowledge Management"), { P::all },
            QStringLiteral("- Wiki links in double brackets, which create the notes they name.\n"
                           "- Backlinks in the inspector.\n"
                           "- Inline tags, nested with \"/\".\n"
                           "- The collection graph and daily notes.\n"
                           "- Inline tasks with due dates and priorities.\n"
                           "- Automation through `quillhive-intents` and your scripts.")),
        builtInPage(QStringLiteral("get-started-linux"), QStringLiteral("Get Started"), { P::linux },
            QStringLiteral("- **Ctrl+N** new note\n"
                           "- **Ctrl+K** fold or unfold a section, **Ctrl+Shift+K** fold all\n"
                           "- **Ctrl+Shift+F** search all notes\n"
                           "- **Ctrl+Shift+G** the collection graph\n"
                           "- **Ctrl+Shift+P** preview\n\n"
                           "Rename a note in the name banner above its text. Daily notes open from the calendar "
                           "icon in the sidebar. The full help is under Help.")),
    };
}

QList<QHOnboardingPage> QHOnboardingWindowController::choosePages(
    const QHOnboardingManifest &manifest, const std::optional<QString> &appVersion)
{
    // An empty result covers both a manifest with no pages, such as the default one the
    // constructor passes in place of the fetcher's fallback, and one with nothing for this
    // platform and version.
    const QList<QHOnboardingPage> pages = manifest.pagesFor(QHOnboardingPlatform::linux, appVersion);
    return pages.isEmpty() ? builtInPages() : pages;
}

// The base is put in front as plain text, with one slash added if it ends without one: "a.png" on
// a base ending in "/on" or in "/on/" gives "/on/a.png" both times. Nothing is resolved as a
// relative reference, so "../" stays in the path. The result is the joined text itself, still to
// be escaped for HTML.
std::optional<QString> QHOnboardingWindowController::mediaURL(
    const QString &address, const std::optional<QString> &baseURL)
{
    QString joined = address;
    // Plain http: counts as absolute although it is refused below. Otherwise it would be joined to
    // an https: base, and the joined text would pass the scheme test as a wrong address.
    const bool absolute = address.startsWith(QStringLiteral("http://"))
        || address.startsWith(QStringLiteral("https://")) || address.startsWith(QStringLiteral("data:"));
    if (!absolute && baseURL)
        joined = *baseURL + (baseURL->endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + address;
    // Strict mode refuses a malformed address, where the default mode would try to repair it. A
    // relative address without a base is still parsed here, but has no scheme and so falls through
    // to none.
    const QUrl url(joined, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme() == u"https" && !url.host().isEmpty())
        return joined;
    // The scheme alone is not enough: a data: address can hold any type, and "data:text/html" must
    // end up as none.
    if (url.scheme() == u"data"
        && (joined.startsWith(QStringLiteral("data:image/")) || joined.startsWith(QStringLiteral("data:video/"))))
        return joined;
    return std::nullopt;
}

// Builds the document from its arguments alone, in the order video, pictures, text. Whatever
// mediaURL() refuses is dropped without a gap, so a page whose media are all refused is just its
// text. The caller gives a new nonce for each document.
QString QHOnboardingWindowController::pageHTML(
    const QHOnboardingPage &page, const std::optional<QString> &baseURL, bool dark, const QString &nonce)
{
    QString video;
    if (page.videoURL) {
        // A refused address leaves the string empty, container included. If an accepted one fails
        // to load, the script hears the error on the source element and removes the whole
        // container.
        if (const std::optional<QString> url = mediaURL(*page.videoURL, baseURL))
            video = QStringLiteral("<div class=\"qh-video-container\"><video class=\"qh-hero-video\" autoplay muted "
                                   "playsinline loop><source src=\"%1\" type=\"video/mp4\"></video></div>")
                        .arg(escaped(*url));
    }

    // Pictures of other addresses are left out: they would load nothing anyway.
    QList<std::pair<QString, QHOnboardingImage>> images;
    // The address is chosen for the colour scheme and kept beside its image. Counting happens
    // after this filter: of three pictures with one refused, two remain, and they get the indexes
    // 0 and 1 with no hole.
    for (const QHOnboardingImage &image : page.images.value_or(QList<QHOnboardingImage>())) {
        if (const std::optional<QString> url = mediaURL(image.urlFor(dark), baseURL))
            images.append({ *url, image });
    }
    QString gallery;
    // A single picture gets neither buttons nor dots, and no qh-slide class, so the script's
    // carousel functions find nothing to turn.
    if (images.size() == 1) {
        gallery = QStringLiteral("<div class=\"qh-carousel-single\">") + imageTag(images[0].first, images[0].second.alt)
            + captionTag(images[0].second.caption) + QStringLiteral("</div>");
    } else if (images.size() > 1) {
        // The script adds data-nav to the current index and wraps it round. With three slides,
        // going back from the first gives ((-1 % 3) + 3) % 3 = 2, the last slide.
        gallery = QStringLiteral("<div class=\"qh-carousel\"><button class=\"qh-carousel-btn qh-carousel-prev\" "
                                 "data-nav=\"-1\">&#8249;</button><div class=\"qh-carousel-track\">");
        // The dots are gathered in the same loop as the slides but placed after the track. The
        // script pairs a slide with its dot by position, so there must be one dot for each slide,
        // in the same order.
        QString dots = QStringLiteral("<div class=\"qh-carousel-dots\">");
        for (qsizetype i = 0; i < images.size(); ++i) {
            // The first slide must be active in the markup itself. The script does nothing until a
            // click or an error, so without the class every slide would stay hidden.
            const QString active = i == 0 ? QStringLiteral(" qh-slide-active") : QString();
            // The arg() calls act on the opening tag only, and the picture and caption are joined
            // on afterwards, so percent signs in an address or caption are left alone.
            gallery += QStringLiteral("<div class=\"qh-slide%1\" data-index=\"%2\">").arg(active).arg(i)
                + imageTag(images[i].first, images[i].second.alt) + captionTag(images[i].second.caption)
                + QStringLiteral("</div>");
            dots += QStringLiteral("<span class=\"qh-dot%1\" data-index=\"%2\"></span>")
                        .arg(i == 0 ? QStringLiteral(" qh-dot-active") : QString())
                        .arg(i);
        }
        // The first closing tag ends the track; the last two end the dots and then the carousel.
        gallery += QStringLiteral(
                       "</div><button class=\"qh-carousel-btn qh-carousel-next\" data-nav=\"1\">&#8250;</button>")
            + dots + QStringLiteral("</div></div>");
    }

    // The result is already HTML and goes into the document as it is, unlike addresses,
    // alternative texts and captions, which pass through escaped().
    const QString body
        = QHMarkdownToHTML::htmlBody(page.markdown, QHMarkdownToHTML::SharingOptions::preview(), {}, {}, false, true);
    // The two background colours match those render() gives the window and the web view: #1e1e1e
    // is 30, 30, 30. Change them together, or the page will stand out from the bar below it.
    const QString css = QHPreviewCSS::generate(QHPreviewCSS::Variant::display,
                            { dark ? QStringLiteral("#1e1e1e") : QStringLiteral("#ffffff"), dark })
        + QString::fromUtf8(onboardingCSS) + carouselCSS(dark);
    // Everything not named is refused. Pictures and video are allowed from the same two schemes
    // that mediaURL() lets through, so a scheme added in one place needs the other. Styles may be
    // inline because the document carries them in its own style element.
    const QString policy = QStringLiteral("default-src 'none'; script-src 'nonce-%1'; style-src 'unsafe-inline'; "
                                          "img-src https: data:; media-src https: data:; font-src data:")
                               .arg(nonce);
    // The policy comes before the style and script because a policy in a meta element governs only
    // what follows it. It uses single quotes inside, so it does not end its attribute. All seven
    // values go in with one arg() call, so a "%3" in the page's text stays text. The script can
    // stand in the head because it only registers listeners on the document and looks up elements
    // when an event comes.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<style>%2</style><script nonce=\"%3\">%4</script></head>\n<body>%5\n%6\n%7</body></html>")
        .arg(policy, css, nonce, QString::fromUtf8(carouselScript), video, gallery, body);
}
