"""What the offline benchmarks share: the Release tool, mesh codes of points, CSV files in J-SHIS's
published shape, a listener that counts the connections the tool makes, and a process's peak
memory. Not a benchmark itself."""

import math
import os
import socket
import subprocess
import threading
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DSONDRAVA_WITH_GUI=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j2", "--target", "sondrava-lookup"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "lookup", "sondrava-lookup")


def mesh_code(latitude, longitude):
    """The 250 m mesh code of a point (floating point: good enough away from the edges)."""
    lat = latitude * 1.5
    lon = longitude - 100
    p, u = int(lat), int(lon)
    lat, lon = (lat - p) * 8, (lon - u) * 8
    q, v = int(lat), int(lon)
    lat, lon = (lat - q) * 10, (lon - v) * 10
    r, w = int(lat), int(lon)
    lat, lon = (lat - r) * 2, (lon - w) * 2
    half = 1 + (2 if lat >= 1 else 0) + (1 if lon >= 1 else 0)
    lat, lon = (lat - math.floor(lat)) * 2, (lon - math.floor(lon)) * 2
    quarter = 1 + (2 if lat >= 1 else 0) + (1 if lon >= 1 else 0)
    return ((((p * 100 + u) * 10 + q) * 10 + v) * 10 + r) * 10 + w, half, quarter


def code_text(code):
    base, half, quarter = code
    return f"{base:08d}{half}{quarter}"


def write_csv_zip(path, entry, header, rows):
    """A zip holding one CSV as J-SHIS publishes it: Shift_JIS comments, CR LF, streamed."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        with archive.open(entry, "w", force_zip64=True) as out:
            out.write("".join(line + "\r\n" for line in header).encode("cp932"))
            block = []
            for row in rows:
                block.append(row)
                if len(block) >= 65536:
                    out.write(("\r\n".join(block) + "\r\n").encode("ascii"))
                    block = []
            if block:
                out.write(("\r\n".join(block) + "\r\n").encode("ascii"))


class ConnectionCounter:
    """A TCP listener on 127.0.0.1 that counts connections and closes them at once."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(64)
        self.count = 0
        threading.Thread(target=self.serve, daemon=True).start()

    @property
    def url(self):
        return f"https://127.0.0.1:{self.socket.getsockname()[1]}"

    def serve(self):
        while True:
            connection, _ = self.socket.accept()
            self.count += 1
            connection.close()


def peak_memory(pid, peaks, done):
    """Polls the process's own high-water mark (VmHWM starts afresh at exec, unlike the
    rusage of a child forked from this large script)."""
    while not done.is_set():
        try:
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peaks.append(int(line.split()[1]) / 1024)
        except OSError:
            return
        time.sleep(0.02)


def run_measured(arguments, stdin=None, stdout=subprocess.DEVNULL, env=None, cwd=None):
    """Runs a process; gives (exit status, wall seconds, peak resident MiB)."""
    start = time.monotonic()
    process = subprocess.Popen(arguments, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, env=env, cwd=cwd)
    errors = []
    peaks = [0.0]
    done = threading.Event()
    reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    reader.start()
    watcher = threading.Thread(target=peak_memory, args=(process.pid, peaks, done))
    watcher.start()
    # Waited for without reaping, so that / proc still shows the process to the watcher.
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    seconds = time.monotonic() - start
    done.set()
    watcher.join()
    process.wait()
    reader.join()
    if process.returncode != 0:
        print(errors[0].decode(errors="replace")[-2000:])
    return process.returncode, seconds, max(peaks)
