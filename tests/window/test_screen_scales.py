"""The real window on two monitors of different scale factors keeps its size in
device-independent pixels on each: 640x300 on the 1x monitor, 1280x600 on the 2x one.

Xvfb offers a single monitor, so this test starts an X server of its own with the dummy
driver's virtual outputs, places two of them side by side with xrandr, and moves the window
from one to the other as a user dragging it would (no window manager: the move is the
window manager's request). The program is closed the way a title bar's close button does.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

PROGRAM = os.environ["SONDRAVA_PROGRAM"]
X11_WINDOW = os.environ["SONDRAVA_X11_WINDOW"]

XORG_CONF = """
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2560 1024
  EndSubSection
EndSection
"""

# A mode both outputs can show, in xrandr's modeline form.
MODE = ["1280x1024_sondrava", "108.00", "1280", "1328", "1440", "1688", "1024", "1025", "1028", "1066",
        "+hsync", "+vsync"]

# Where the window is moved -> its size in physical pixels there.
PLACES = [
    ("onto the 2x monitor", 1400, (1280, 600)),
    ("back onto the 1x monitor", 100, (640, 300)),
    ("onto the 2x monitor again", 1300, (1280, 600)),
]


def free_display():
    for number in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("no free X display number")


def run(*command, env):
    return subprocess.run(command, env=env, check=True, capture_output=True, text=True, timeout=30).stdout


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


class ScreenScales(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="sondrava-screens-")
        self.addCleanup(shutil.rmtree, self.work, True)
        conf = os.path.join(self.work, "xorg.conf")
        with open(conf, "w") as file:
            file.write(XORG_CONF)
        self.display = free_display()
        self.env = dict(os.environ, DISPLAY=self.display, XDG_CACHE_HOME=os.path.join(self.work, "cache"),
                        XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                        QT_SCREEN_SCALE_FACTORS="DUMMY0=1;DUMMY1=2")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.server = subprocess.Popen(
            ["Xorg", self.display, "-config", conf, "-noreset", "-nolisten", "tcp",
             "-logfile", os.path.join(self.work, "xorg.log")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=self.work)
        self.addCleanup(self.stop, self.server)
        wait_for(lambda: subprocess.run(["xrandr"], env=self.env, capture_output=True).returncode == 0, 20,
                 "the X server")
        run("xrandr", "--newmode", *MODE, env=self.env)
        for output in ("DUMMY0", "DUMMY1"):
            run("xrandr", "--addmode", output, MODE[0], env=self.env)
        run("xrandr", "--output", "DUMMY0", "--mode", MODE[0], "--pos", "0x0",
            "--output", "DUMMY1", "--mode", MODE[0], "--pos", "1280x0", env=self.env)
        monitors = run("xrandr", "--listmonitors", env=self.env)
        self.assertIn("Monitors: 2", monitors)

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def size_of(self, window):
        shell = run("xdotool", "getwindowgeometry", "--shell", window, env=self.env)
        values = dict(line.split("=", 1) for line in shell.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def test_window_keeps_its_size_in_device_independent_pixels(self):
        # A sanitised build keeps the libraries it opens mapped for its leak check (tests/sanitizers).
        preload = os.environ.get("SONDRAVA_PROGRAM_PRELOAD")
        env = dict(self.env, LD_PRELOAD=preload) if preload else self.env
        program = subprocess.Popen([PROGRAM], env=env, cwd=self.work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.stop, program)
        window = run(X11_WINDOW, "find", str(program.pid), "60000", env=self.env).strip()
        self.assertEqual(self.size_of(window), (640, 300))
        for name, x, size in PLACES:
            with self.subTest(name):
                run("xdotool", "windowmove", window, str(x), "100", env=self.env)
                try:
                    wait_for(lambda: self.size_of(window) == size, 15, f"{size[0]}x{size[1]}")
                except AssertionError:
                    self.fail(f"{name}: the window is {self.size_of(window)}, not {size}")
        run(X11_WINDOW, "close", window, env=self.env)
        errors = program.communicate(timeout=60)[1]
        self.assertEqual(program.returncode, 0, errors.decode(errors="replace")[-2000:])


if __name__ == "__main__":
    unittest.main()
