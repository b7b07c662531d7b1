// Times a program's window as a user sees it: from launch to the first
// drawing that shows something in its top-level window, and on to the last
// drawing before the window stays quiet ("visually complete").
//
//   velko-firstpaint [options] TITLE-REGEX [-- COMMAND ARGS...]
//
//   --label NAME      first field of the line (default: the command's name)
//   --timeout S       give up after S seconds (default 180)
//   --quiet MS        the window counts as complete after MS ms without
//                     drawing (default 1000; 0 stops at the first paint)
//   --min-area PX     drawings smaller than PX pixels, such as a blinking
//                     text cursor, do not keep the window busy (default 600)
//   --background RGB  the colour an undrawn window shows (default 0x000000,
//                     what Xvfb shows behind a window nobody has drawn)
//
// With a command it starts the program itself, timing from just before the
// fork, and ends it afterwards (SIGTERM, SIGKILL 5 s later); only that pid
// is signalled.  Without one it times from its own start a window some
// other hand opens, and leaves it running.  A window that was already on
// screen before the launch never matches.
//
// Prints one CSV line on stdout:
//   label,map_ms,paint_ms,complete_ms,peak_rss_paint_kb,peak_rss_complete_kb,status
// status is ok, timeout, exited (the program ended first) or no_window;
// a figure that was never reached is NA.  The peak memory is the program's
// VmHWM, read when the paint and the completion are seen.
//
// The waiting is event driven (X DAMAGE), never polling the screen: a poll
// every half second, as xdotool's --sync does, would be coarser than the
// figures it measures.  Exits 0 on ok, 1 otherwise, 2 on wrong arguments.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex.h>
#include <set>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double seconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Windows vanish between an event and the question about them; their errors
// are expected and answered by the failed call's result.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: velko-firstpaint [--label NAME] [--timeout S] [--quiet MS] [--min-area PX] "
                         "[--background 0xRRGGBB] TITLE-REGEX [-- COMMAND ARGS...]\n");
    std::exit(2);
}

struct Options
{
    std::string label;
    std::string regex;
    double timeout = 180;
    double quiet = 1.0;
    double minArea = 600;
    unsigned long background = 0;
    std::vector<char *> command;
};

Options parse(int argc, char **argv)
{
    Options options;
    int i = 1;
    auto value = [&]() -> const char * {
        if (i + 1 >= argc)
            usage();
        return argv[++i];
    };
    auto number = [&]() {
        const char *text = value();
        char *end = nullptr;
        const double n = std::strtod(text, &end);
        if (end == text || *end != '\0' || n < 0)
            usage();
        return n;
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i)
                options.command.push_back(argv[i]);
            break;
        }
        if (arg == "--label")
            options.label = value();
        else if (arg == "--timeout")
            options.timeout = number();
        else if (arg == "--quiet")
            options.quiet = number() / 1000.0;
        else if (arg == "--min-area")
            options.minArea = number();
        else if (arg == "--background")
            options.background = std::strtoul(value(), nullptr, 0) & 0xffffff;
        else if (arg.size() > 1 && arg[0] == '-')
            usage();
        else if (options.regex.empty())
            options.regex = arg;
        else
            usage();
    }
    if (options.regex.empty())
        usage();
    if (options.label.empty()) {
        if (options.command.empty()) {
            options.label = "window";
        } else {
            const char *slash = std::strrchr(options.command.front(), '/');
            options.label = slash ? slash + 1 : options.command.front();
        }
    }
    return options;
}

std::optional<long> peakRssKb(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return std::nullopt;
    char line[256];
    std::optional<long> kb;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return kb;
}

class Watcher
{
public:
    Watcher(Display *display, const Options &options) : dpy(display), opts(options)
    {
        netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
        netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
        utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        root = DefaultRootWindow(dpy);
        XSelectInput(dpy, root, SubstructureNotifyMask);
        // Windows on screen before we listened belong to someone else.
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &count)) {
            for (unsigned int k = 0; k < count; ++k) {
                if (launching)
                    before.insert(children[k]);
                listen(children[k]);
            }
            if (children)
                XFree(children);
        }
        XSync(dpy, False);
    }

    void forgetNothing() { launching = false; before.clear(); }

    // The window, once a viewable top-level with a matching title is seen.
    Window matched = 0;

    // Looks at every top-level already on screen (for a window opened
    // before a told run started).
    void scan()
    {
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, root, &rootReturn, &parent, &children, &count))
            return;
        for (unsigned int k = 0; k < count && !matched; ++k)
            consider(children[k]);
        if (children)
            XFree(children);
    }

    // One event of the first phase, while no window has matched.
    void onEventBeforeMatch(const XEvent &ev)
    {
        switch (ev.type) {
        case CreateNotify:
            listen(ev.xcreatewindow.window);
            break;
        case MapNotify:
            consider(ev.xmap.window);
            break;
        case ReparentNotify:
            // A window manager wraps each top-level into a frame: the title
            // stays on the client window, one level down.
            listen(ev.xreparent.window);
            consider(ev.xreparent.window);
            break;
        case PropertyNotify:
            if (ev.xproperty.atom == XA_WM_NAME || ev.xproperty.atom == netWmName)
                consider(ev.xproperty.window);
            break;
        default:
            break;
        }
    }

    // Follows drawing into the matched window and every window inside it.
    bool startTracking(int *damageEventBase)
    {
        int errorBase = 0;
        if (!XDamageQueryExtension(dpy, damageEventBase, &errorBase))
            return false;
        track(matched);
        XSync(dpy, False);
        return true;
    }

    void onCreateWhileTracking(const XEvent &ev)
    {
        if (ev.type == CreateNotify && inside(ev.xcreatewindow.parent))
            track(ev.xcreatewindow.window);
        else if (ev.type == ReparentNotify && inside(ev.xreparent.parent))
            track(ev.xreparent.window);
    }

    // Whether the window shows anything but the colour of an undrawn window.
    bool showsContent()
    {
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy, matched, &wa) || wa.width <= 0 || wa.height <= 0)
            return false;
        XImage *image = XGetImage(dpy, matched, 0, 0, unsigned(wa.width), unsigned(wa.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool drawn = false;
        // Every other pixel in both directions: drawn content is never a
        // single pixel, and the check runs on each drawing until it is met.
        for (int y = 0; y < image->height && !drawn; y += 2) {
            for (int x = 0; x < image->width; x += 2) {
                if ((XGetPixel(image, x, y) & 0xffffff) != opts.background) {
                    drawn = true;
                    break;
                }
            }
        }
        XDestroyImage(image);
        return drawn;
    }

    pid_t windowPid()
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(dpy, matched, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && count == 1 && format == 32)
            pid = pid_t(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return pid;
    }

private:
    void listen(Window w) { XSelectInput(dpy, w, PropertyChangeMask | StructureNotifyMask | SubstructureNotifyMask); }

    // The window's title, from _NET_WM_NAME (UTF-8) or else WM_NAME.
    std::optional<std::string> title(Window w, bool net)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        std::optional<std::string> text;
        if (XGetWindowProperty(dpy, w, net ? netWmName : XA_WM_NAME, 0, 4096, False,
                               net ? utf8 : AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 8)
            text = std::string(reinterpret_cast<char *>(data), count);
        if (data)
            XFree(data);
        return text;
    }

    bool titleMatches(Window w)
    {
        // Either title may carry the name: some toolkits put only a part
        // of it in the older WM_NAME.
        for (bool net : {true, false}) {
            if (const auto text = title(w, net); text && regexec(&compiled(), text->c_str(), 0, nullptr, 0) == 0)
                return true;
        }
        return false;
    }

    void consider(Window w)
    {
        if (matched || before.count(w))
            return;
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy, w, &wa) || wa.map_state != IsViewable)
            return;
        if (titleMatches(w)) {
            matched = w;
            return;
        }
        // Under a window manager the titled window is a child of the frame.
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy, w, &rootReturn, &parent, &children, &count)) {
            for (unsigned int k = 0; k < count && !matched; ++k) {
                if (XGetWindowAttributes(dpy, children[k], &wa) && wa.map_state == IsViewable &&
                    titleMatches(children[k]))
                    matched = children[k];
            }
            if (children)
                XFree(children);
        }
    }

    void track(Window w)
    {
        XDamageCreate(dpy, w, XDamageReportRawRectangles);
        XSelectInput(dpy, w, SubstructureNotifyMask | StructureNotifyMask);
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy, w, &rootReturn, &parent, &children, &count)) {
            for (unsigned int k = 0; k < count; ++k)
                track(children[k]);
            if (children)
                XFree(children);
        }
    }

    bool inside(Window w)
    {
        for (int depth = 0; depth < 64 && w; ++depth) {
            if (w == matched)
                return true;
            Window rootReturn, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(dpy, w, &rootReturn, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            if (parent == rootReturn)
                return false;
            w = parent;
        }
        return false;
    }

    regex_t &compiled()
    {
        if (!regexReady) {
            if (regcomp(&regex, opts.regex.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
                std::fprintf(stderr, "velko-firstpaint: not a regular expression: %s\n", opts.regex.c_str());
                std::exit(2);
            }
            regexReady = true;
        }
        return regex;
    }

    Display *dpy;
    const Options &opts;
    Window root = 0;
    Atom netWmName = 0, netWmPid = 0, utf8 = 0;
    std::set<Window> before;
    bool launching = true;
    regex_t regex{};
    bool regexReady = false;
};

// Waits until the X connection has something to read or `wait` seconds pass.
void waitForX(Display *dpy, double wait)
{
    if (XPending(dpy))
        return;
    const int fd = ConnectionNumber(dpy);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    if (wait < 0.001)
        wait = 0.001;
    timeval tv{time_t(wait), suseconds_t((wait - double(time_t(wait))) * 1e6)};
    select(fd + 1, &fds, nullptr, nullptr, &tv);
}

void endProgram(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int k = 0; k < 50; ++k) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::string ms(std::optional<double> at, double start)
{
    if (!at)
        return "NA";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", (*at - start) * 1000.0);
    return text;
}

std::string kb(std::optional<long> value)
{
    return value ? std::to_string(*value) : std::string("NA");
}

} // namespace

int main(int argc, char **argv)
{
    const Options opts = parse(argc, argv);
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "velko-firstpaint: cannot open the display (is DISPLAY set?)\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    Watcher watcher(dpy, opts);
    if (opts.command.empty())
        watcher.forgetNothing();

    // The clock starts before the fork: the launch is part of what a user waits for.
    const double start = seconds();
    pid_t child = 0;
    if (!opts.command.empty()) {
        std::vector<char *> args = opts.command;
        args.push_back(nullptr);
        child = fork();
        if (child < 0) {
            std::perror("velko-firstpaint: fork");
            return 2;
        }
        if (child == 0) {
            close(ConnectionNumber(dpy));
            execvp(args[0], args.data());
            std::fprintf(stderr, "velko-firstpaint: cannot start %s: %s\n", args[0], std::strerror(errno));
            _exit(127);
        }
    } else {
        watcher.scan();
    }

    std::optional<double> mapped, painted, complete;
    std::optional<long> rssPaint, rssComplete;
    std::string status = "ok";
    const double deadline = start + opts.timeout;
    auto programGone = [&]() { return child > 0 && waitpid(child, nullptr, WNOHANG) == child; };
    bool reaped = false;

    // First phase: the matching window becomes viewable.
    while (!watcher.matched) {
        while (XPending(dpy) && !watcher.matched) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            watcher.onEventBeforeMatch(ev);
        }
        if (watcher.matched)
            break;
        if (programGone()) {
            status = "exited";
            reaped = true;
            break;
        }
        if (seconds() >= deadline) {
            status = "timeout";
            break;
        }
        waitForX(dpy, 0.2);
    }

    pid_t measured = child > 0 ? child : 0;
    if (watcher.matched) {
        mapped = seconds();
        if (!measured)
            measured = watcher.windowPid();
        int damageBase = 0;
        if (!watcher.startTracking(&damageBase)) {
            std::fprintf(stderr, "velko-firstpaint: the X server has no DAMAGE extension\n");
            endProgram(child);
            return 2;
        }
        // Content drawn before the tracking began counts from the match.
        if (watcher.showsContent()) {
            painted = mapped;
            rssPaint = peakRssKb(measured);
        }
        std::optional<double> lastDrawing = painted;
        while (status == "ok") {
            while (XPending(dpy)) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                if (ev.type == damageBase + XDamageNotify) {
                    const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(ev);
                    if (double(damage.area.width) * damage.area.height < opts.minArea)
                        continue;
                    const double now = seconds();
                    if (!painted) {
                        // The server's own fill when the window maps is
                        // damage too: only a look at the pixels tells a
                        // drawing from it.
                        if (!watcher.showsContent())
                            continue;
                        painted = now;
                        rssPaint = peakRssKb(measured);
                    }
                    lastDrawing = now;
                } else {
                    watcher.onCreateWhileTracking(ev);
                }
            }
            const double now = seconds();
            if (painted && (opts.quiet <= 0 || now - *lastDrawing >= opts.quiet)) {
                if (opts.quiet > 0) {
                    complete = lastDrawing;
                    rssComplete = peakRssKb(measured);
                }
                break;
            }
            if (programGone()) {
                status = "exited";
                reaped = true;
                break;
            }
            if (now >= deadline) {
                status = "timeout";
                break;
            }
            waitForX(dpy, painted ? opts.quiet - (now - *lastDrawing) : 0.2);
        }
    } else if (status == "ok") {
        status = "no_window";
    }
    if (status == "ok" && !painted)
        status = "no_window";
    XCloseDisplay(dpy);
    if (!reaped)
        endProgram(child);

    std::printf("%s,%s,%s,%s,%s,%s,%s\n", opts.label.c_str(), ms(mapped, start).c_str(), ms(painted, start).c_str(),
                ms(complete, start).c_str(), kb(rssPaint).c_str(), kb(rssComplete).c_str(), status.c_str());
    return status == "ok" ? 0 : 1;
}
