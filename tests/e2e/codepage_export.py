#!/usr/bin/env python3
"""The unattended export under Wine with the system ANSI code pages 932, 936, 949, 950 and
65001. Wine gives each process the code page of its Unix locale; the names on disk stay
UTF-8, and the program's ANSI functions see them as that code page's bytes, where the
second byte of a character can be a backslash (932, 936, 950) or an ASCII letter (all four)
and where UTF-8 names are longer in bytes than in characters.

Each row of a code page's table is an installation made for it. The program exports it
(/silent), lists it (/list) and checks the archive (/verify), and the archive is read here
byte for byte: the stored names against the code page's bytes of the expected names, the
UTF-8 flag and "version made by", each entry's content (every file holds its own name),
and unzip and Python's zipfile test it. Each code page's locale is first asked for its
code page and for a file's name through the ANSI functions (acp_probe.exe), so that a
locale that does not take fails instead of testing code page 1252 or garbled names.

  codepage_export.py WINE_RUN BIN_DIR LOCALE_DIR WINEPREFIX KVD_IMAGES [CODEPAGE...]
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

if sys.getfilesystemencoding().lower() not in ('utf-8', 'utf8'):
    # Names on disk are UTF-8 whatever locale CTest runs in.
    os.environ['PYTHONUTF8'] = '1'
    os.execv(sys.executable, [sys.executable] + sys.argv)

RUN_TIMEOUT = 120  # seconds, for each Wine run
NOT_IN_CODE_PAGE = 'name cannot be represented in the system code page'

# The names of the double-byte code pages, one of each shape:
#   name     a settings file whose character ends in a trail byte 0x5C (949: an ASCII
#            letter; it has no 0x5C trail bytes)
#   inner    such a character at the start of a longer name
#   sample   such a name in the samples folder
#   pair     two names whose bytes differ only in the case of an ASCII letter trail byte
#   kept     an ordinary name of the code page, beside the names it lacks
#   lacking  names with characters the code page lacks (ä would be "a" by best fit)
#   ends     the last character of folders' names: installation, settings, archive
DOUBLE_BYTE = {
    932: dict(locale='ja_JP', name='表.ini', inner='ソフト.xml', sample='予定表.xml', pair=('ア.ini', 'ヂ.ini'),
              kept='日本.ini', lacking=('ä.ini', '한.ini'), ends='表'),
    936: dict(locale='zh_CN', name='淺.ini', inner='乗車.xml', sample='禱告.xml', pair=('丟.ini', '乬.ini'),
              kept='中文.ini', lacking=('ä.ini', '한.ini'), ends='籠'),
    949: dict(locale='ko_KR', name='걕.ini', inner='설갃.xml', sample='괳.xml', pair=('갂.ini', '갵.ini'),
              kept='한글.ini', lacking=('ä.ini', '们.ini'), ends='굗'),
    950: dict(locale='zh_TW', name='功.ini', inner='許可.xml', sample='蓋章.xml', pair=('三.ini', '川.ini'),
              kept='中文.ini', lacking=('ä.ini', '한.ini'), ends='功'),
}


def double_byte_rows(n):
    """The rows of a double-byte code page, from its names. Keys of a row:
      row      what it shows
      files    the settings folder's files ('samples\\x' in its samples folder)
      lacking  files whose names the code page lacks: left out and named, exit code 3
      install  the installation folder's name
      data     the name of the settings folder that KVD.INI's DataFilePath names
      archive  the archive's path in the row's folder
      store    files in the installation's VirtualStore folder; the installation then lies
               under C:\\Program Files with a 32-bit kvd.exe that Windows virtualizes
    """
    a, b = n['pair']
    e = n['ends']
    return [
        dict(row='file name ending in the character', files=[n['name'], 'plain.ini']),
        dict(row='file name starting with the character', files=[n['inner']]),
        dict(row='such a name in samples', files=['samples\\' + n['sample'], 'a.ini']),
        dict(row='two names differing in a trail byte\'s case', files=[a, b]),
        dict(row='names the code page lacks are left out', files=['plain.ini', n['kept']], lacking=list(n['lacking'])),
        dict(row='/installdir= ending in the character', install='Quarven' + e, files=['a.ini', 'samples\\s.xml']),
        dict(row='DataFilePath ending in the character', data='Data' + e, files=['d.ini', 'samples\\s.xml']),
        dict(row='/archive= file named by the character', archive='out\\' + e + '.QvZip', files=['a.ini']),
        dict(row='/archive= in a folder ending in it', archive='out' + e + '\\settings.QvZip', files=['a.ini']),
        dict(row='VirtualStore beside the other of the pair', files=[a], store=[b]),
        dict(row='VirtualStore of a folder ending in it', install='Quarven' + e, files=['a.ini', n['name']],
             store=[n['name'], 'v.ini']),
    ]


# 80 CJK characters: 80 UTF-16 units, 240 bytes in UTF-8.
CJK80 = ''.join(chr(0x4E00 + 7 * i) for i in range(80))
CJK8 = ''.join(chr(0x6000 + 3 * i) for i in range(8))
UTF8_ROWS = [
    dict(row='a Latin letter beyond ASCII', files=['café.ini', 'plain.ini']),
    dict(row='CJK names', files=['設定.ini', 'samples\\予定表.xml']),
    dict(row='installation folder of 80 CJK characters', install=CJK80, files=['a.ini', '設定.xml', 'samples\\s.xml']),
    dict(row='/archive= of 88 CJK characters', archive=CJK80 + '\\' + CJK8 + '.QvZip', files=['a.ini']),
    dict(row='DataFilePath of CJK characters', data='設定フォルダ', files=['d.ini', '設定.xml']),
]

CODE_PAGES = {cp: (n['locale'], double_byte_rows(n)) for cp, n in DOUBLE_BYTE.items()}
CODE_PAGES[65001] = ('hi_IN', UTF8_ROWS)


def python_codec(cp):
    return 'utf-8' if cp == 65001 else 'cp%d' % cp


def hexes(data):
    return data.hex(' ') if data else '(none)'


def shown(data, cp):
    """Bytes of the code page as hex and as text, for the diagnostics."""
    return '%s (%s)' % (hexes(data), data.decode(python_codec(cp), 'backslashreplace'))


def windows_path(unix_path, prefix):
    """The Windows path of a Unix path: drive C: of the prefix, else Z:, which maps /."""
    drive_c = os.path.join(prefix, 'drive_c') + '/'
    if unix_path.startswith(drive_c):
        return 'C:\\' + unix_path[len(drive_c):].replace('/', '\\')
    return 'Z:' + unix_path.replace('/', '\\')


class Wine:
    def __init__(self, wine_run, locale_dir):
        self.wine_run = wine_run
        self.locale_dir = locale_dir

    def env(self, locale):
        env = dict(os.environ)
        if locale:
            env.update(LOCPATH=self.locale_dir, LC_ALL=locale)
        return env

    def run(self, program, args, locale=None):
        """Runs PROGRAM under Wine in LOCALE: (exit code or None on a timeout, stdout, stderr).
        Output goes through files: a Wine service started by the run would keep a pipe open."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen([self.wine_run, program] + [a.encode('utf-8') for a in args],
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                       env=self.env(locale), start_new_session=True)
            try:
                code = process.wait(RUN_TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                code = None
            out.seek(0)
            err.seek(0)
            return code, out.read(), err.read()


class ZipEntry:
    def __init__(self, name, flags, made_by, method, crc, compressed, size, local):
        self.name, self.flags, self.made_by = name, flags, made_by
        self.method, self.crc, self.compressed, self.size, self.local = method, crc, compressed, size, local


def central_directory(data):
    """The entries of the archive's central directory, read here with struct."""
    end = data.rfind(b'PK\x05\x06')
    if end < 0:
        raise ValueError('no end of central directory record')
    count, _, offset = struct.unpack_from('<HII', data, end + 10)
    entries = []
    at = offset
    for _ in range(count):
        (signature, made_by, _, flags, method, _, _, crc, compressed, size, name_length, extra_length,
         comment_length, _, _, _, local) = struct.unpack_from('<IHHHHHHIIIHHHHHII', data, at)
        if signature != 0x02014B50:
            raise ValueError('central directory entry %d: bad signature' % len(entries))
        name = data[at + 46:at + 46 + name_length]
        entries.append(ZipEntry(name, flags, made_by, method, crc, compressed, size, local))
        at += 46 + name_length + extra_length + comment_length
    return entries


def entry_content(data, entry):
    """The entry's bytes, from its local header on (zlib inflates them); with the local
    header's name."""
    signature, _, _, _, _, _, _, _, _, name_length, extra_length = struct.unpack_from('<IHHHHHIIIHH', data, entry.local)
    if signature != 0x04034B50:
        raise ValueError('bad local header signature')
    name = data[entry.local + 30:entry.local + 30 + name_length]
    start = entry.local + 30 + name_length + extra_length
    raw = data[start:start + entry.compressed]
    if entry.method == 8:
        return name, zlib.decompress(raw, -15)
    if entry.method == 0:
        return name, raw
    raise ValueError('method %d' % entry.method)


class Row:
    """One row's installation on disk and what the export must make of it."""

    def __init__(self, cp, number, layout, work, prefix, local_app_data, kvd_images):
        self.cp, self.layout = cp, layout
        self.codec = python_codec(cp)
        self.title = layout['row']
        self.folder = os.path.join(work, str(cp), str(number))
        install_name = layout.get('install', 'Quarven')
        if 'store' in layout:
            # Under C:\Program Files, with its VirtualStore counterpart in the user's folder.
            relative = os.path.join('qv-cp-%d' % os.getpid(), '%d-%d' % (cp, number), install_name)
            self.install = os.path.join(prefix, 'drive_c', 'Program Files', relative)
            self.store = os.path.join(local_app_data, 'VirtualStore', 'Program Files', relative)
            self.kvd_image = os.path.join(kvd_images, 'kvd32.exe')
        else:
            self.install = os.path.join(self.folder, install_name)
            self.store = None
            self.kvd_image = None
        self.settings = os.path.join(self.folder, layout['data']) if 'data' in layout else self.install
        self.archive = os.path.join(self.folder, *layout.get('archive', 'out\\settings.QvZip').split('\\'))
        self.prefix = prefix

    def win(self, unix_path):
        return windows_path(unix_path, self.prefix)

    @staticmethod
    def content(where, name):
        return ('%s: %s\n' % (where, name)).encode('utf-8')

    def make(self):
        os.makedirs(self.install)
        if self.kvd_image:
            shutil.copyfile(self.kvd_image, os.path.join(self.install, 'kvd.exe'))
        else:
            with open(os.path.join(self.install, 'kvd.exe'), 'wb') as f:
                f.write(b'MZ')
        if 'data' in self.layout:
            ini = '[FilePaths]\r\nDataFilePath=%s\r\n' % self.win(self.settings)
            with open(os.path.join(self.install, 'KVD.INI'), 'wb') as f:
                f.write(ini.encode(self.codec))
        made = [(self.settings, 'settings', name) for name in self.layout['files'] + self.layout.get('lacking', [])]
        made += [(self.store, 'VirtualStore', name) for name in self.layout.get('store', [])]
        for folder, where, name in made:
            path = os.path.join(folder, *name.split('\\'))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(self.content(where, name))
        os.makedirs(os.path.dirname(self.archive), exist_ok=True)
        self.made = self.tree()

    def tree(self):
        """Every file and folder below the row's folder."""
        found = set()
        for root, folders, files in os.walk(self.folder):
            found.update(os.path.join(root, n) for n in folders + files)
        return found

    def expected(self):
        """Stored name (the code page's bytes, '/' between folders) -> (content, from the
        VirtualStore, the file's full path in the code page)."""
        entries = {}
        for name in self.layout['files']:
            entries[name] = (self.content('settings', name), False, self.win(self.settings) + '\\' + name)
        for name in self.layout.get('store', []):
            entries[name] = (self.content('VirtualStore', name), True, self.win(self.store) + '\\' + name)
        return {name.replace('\\', '/').encode(self.codec): (content, store, path.encode(self.codec))
                for name, (content, store, path) in entries.items()}

    def left_out_lines(self):
        """The "Not included" lines on standard error (redirected, so '?' for each character
        the code page lacks)."""
        lines = []
        for name in self.layout.get('lacking', []):
            text = ''.join(c if c.encode(self.codec, 'ignore') else '?' for c in name)
            lines.append(b'Not included: ' + text.encode(self.codec) + b' (' + NOT_IN_CODE_PAGE.encode() + b')')
        return sorted(lines)


class Checks:
    """Collects one row's failures."""

    def __init__(self, cp):
        self.cp = cp
        self.failures = []

    def fail(self, text):
        self.failures.append(text)

    def names(self, what, expected, got):
        """Two sets of stored names, with the names each lacks as hex."""
        missing, unexpected = sorted(expected - got), sorted(got - expected)
        if len(missing) == 1 and len(unexpected) == 1:
            self.fail('%s: expected %s, got %s' % (what, shown(missing[0], self.cp), shown(unexpected[0], self.cp)))
            return
        for name in missing:
            self.fail('%s: missing %s' % (what, shown(name, self.cp)))
        for name in unexpected:
            self.fail('%s: unexpected %s' % (what, shown(name, self.cp)))


def output_lines(data):
    return [line for line in data.replace(b'\r\n', b'\n').split(b'\n') if line]


def message(data, cp):
    """The program's message, without the usage that follows a refused argument."""
    text = data.replace(b'\r\n', b'\n').split(b'\n\nUsage:')[0]
    return ' | '.join(line.decode(python_codec(cp), 'backslashreplace') for line in output_lines(text)) or '(nothing)'


def check_export(wine, exporter, row, locale, checks):
    """a) /silent /archive=: exit code, standard error, the archive byte for byte, the folders."""
    expected = row.expected()
    lacking = row.left_out_lines()
    code, out, err = wine.run(exporter, ['/installdir=' + row.win(row.install), '/silent',
                                         '/archive=' + row.win(row.archive)], locale)
    want = 3 if lacking else 0
    if code != want:
        checks.fail('a) /silent: exit code %s, expected %d: %s' % (code, want, message(err, row.cp)))
    else:
        got_lines = sorted(output_lines(err))
        for line in got_lines:
            if line not in lacking:
                checks.fail('a) /silent: standard error has %s' % shown(line, row.cp))
        for line in lacking:
            if line not in got_lines:
                checks.fail('a) /silent: standard error lacks %s' % shown(line, row.cp))
        summary = ('(%d of %d settings files' % (len(expected), len(expected) + len(lacking))).encode()
        if summary not in out:
            checks.fail('a) /silent: standard output lacks "%s": %s' % (summary.decode(), message(out, row.cp)))
    strays = sorted(row.tree() - row.made - {row.archive})
    if strays:
        checks.fail('a) /silent: files the export left in the row\'s folder: %s' % ', '.join(
            shown(os.path.relpath(p, row.folder).encode(), 65001) for p in strays))
    if not os.path.isfile(row.archive):
        checks.fail('a) /silent: no archive at %s' % row.win(row.archive))
        return False
    with open(row.archive, 'rb') as f:
        data = f.read()
    try:
        entries = central_directory(data)
    except (ValueError, struct.error) as e:
        checks.fail('a) archive: central directory unreadable: %s' % e)
        return True
    checks.names('a) stored names', set(expected), {e.name for e in entries})
    for entry in entries:
        label = 'a) entry %s' % shown(entry.name, row.cp)
        if row.cp == 65001:
            if any(b >= 0x80 for b in entry.name) and not entry.flags & 0x800:
                checks.fail('%s: UTF-8 flag (bit 11) clear, flags 0x%04x' % (label, entry.flags))
        else:
            if entry.flags & 0x800:
                checks.fail('%s: UTF-8 flag (bit 11) set for a name in code page %d' % (label, row.cp))
            # As the program writes names of the ANSI code page under 1252 too: NTFS (11) as
            # the host when the file's full path has a byte beyond ASCII (the archive's reader
            # then takes the name as ANSI, not OEM), else MS-DOS (0).
            if entry.name in expected:
                host = 11 if any(b >= 0x80 for b in expected[entry.name][2]) else 0
                if entry.made_by >> 8 != host:
                    checks.fail('%s: "version made by" 0x%04x, expected host %d' % (label, entry.made_by, host))
        try:
            local_name, content = entry_content(data, entry)
        except (ValueError, struct.error, zlib.error) as e:
            checks.fail('%s: unreadable: %s' % (label, e))
            continue
        if local_name != entry.name:
            checks.fail('%s: local header names %s' % (label, shown(local_name, row.cp)))
        if zlib.crc32(content) != entry.crc or len(content) != entry.size:
            checks.fail('%s: CRC-32 or size differs from the central directory' % label)
        if entry.name in expected and content != expected[entry.name][0]:
            checks.fail('%s: content %r, expected %r' % (label, content.decode('utf-8', 'backslashreplace'),
                                                        expected[entry.name][0].decode('utf-8')))
    for tool in (['unzip', '-tqq', row.archive], [sys.executable, '-m', 'zipfile', '-t', row.archive]):
        result = subprocess.run(tool, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT)
        if result.returncode != 0:
            checks.fail('a) %s fails: %s' % (' '.join(tool[:-1]),
                                             result.stdout.decode('utf-8', 'backslashreplace').strip()))
    return True


def check_list(wine, exporter, row, locale, checks):
    """b) /list: one line per file, stored name TAB size [TAB VirtualStore], in the code page."""
    expected = row.expected()
    code, out, err = wine.run(exporter, ['/installdir=' + row.win(row.install), '/list'], locale)
    if code != 0:
        checks.fail('b) /list: exit code %s: %s' % (code, message(err, row.cp)))
        return
    listed = {}
    for line in output_lines(out):
        fields = line.split(b'\t')
        listed[fields[0]] = fields[1:]
    checks.names('b) /list names', set(expected), set(listed))
    for name, fields in listed.items():
        if name not in expected:
            continue
        content, from_store, _ = expected[name]
        want = [str(len(content)).encode()] + ([b'VirtualStore'] if from_store else [])
        if fields != want:
            checks.fail('b) /list %s: %r, expected %r' % (shown(name, row.cp), b'\t'.join(fields).decode(),
                                                        b'\t'.join(want).decode()))


def check_verify(wine, exporter, row, locale, checks):
    """c) /verify= on the new archive: the program's own check reads the names back."""
    code, out, err = wine.run(exporter, ['/verify=' + row.win(row.archive)], locale)
    found = re.search(rb'Archive checked: (\d+) settings file', out)
    if code != 0 or not found or int(found.group(1)) != len(row.expected()):
        checks.fail('c) /verify: exit code %s, expected 0 and %d files: %s' % (
            code, len(row.expected()), message(out + err, row.cp)))


def registry_value(wine, key, value):
    """The REG_DWORD's value as `reg query` gives it, or None when it is missing."""
    code, out, _ = wine.run('reg', ['query', key, '/v', value])
    for line in output_lines(out):
        fields = line.split()
        if code == 0 and len(fields) == 3 and fields[0] == value.encode():
            return int(fields[2], 16)
    return None


def local_app_data(wine, prefix):
    """The Unix folder of the user's local application data (C:\\users\\<user>\\AppData\\Local)."""
    _, out, _ = wine.run('cmd', ['/c', 'echo', '%LOCALAPPDATA%'])
    path = out.decode('ascii', 'replace').strip()
    if not path.upper().startswith('C:\\'):
        raise RuntimeError('cannot find the local application data folder: %r' % path)
    return os.path.join(prefix, 'drive_c', *path[3:].split('\\'))


def locale_fault(wine, probe, cp, locale, name, folder):
    """Why LOCALE does not give a Wine process the code page CP, or None: GetACP() must
    answer CP, and the ANSI functions must see the UTF-8 name NAME on disk as CP's bytes
    (Wine takes the code page from the locale's name even when the locale does not load,
    and then decodes no Unix name)."""
    os.makedirs(folder)
    with open(os.path.join(folder, name), 'wb'):
        pass
    code, out, err = wine.run(probe, [windows_path(folder, '/')], locale)
    lines = output_lines(out)
    acp = lines[0].decode('ascii', 'replace') if lines else '(nothing)'
    problem = None
    if code != 0 or acp != str(cp):
        problem = 'gives the ANSI code page %s, not %d' % (acp, cp)
    elif lines[1:] != [name.encode(python_codec(cp))]:
        problem = 'shows the file %s to the ANSI functions as %s' % (
            shown(name.encode(python_codec(cp)), cp), ', '.join(hexes(line) for line in lines[1:]) or 'nothing')
    if problem and err.strip():
        problem += '; standard error: %s' % message(err, 65001)
    return problem


def main():
    wine_run, bin_dir, locale_dir, prefix, kvd_images = sys.argv[1:6]
    chosen = [int(cp) for cp in sys.argv[6:]] or list(CODE_PAGES)
    wine = Wine(wine_run, locale_dir)
    exporter = os.path.join(bin_dir, 'MoveQUARVENFiles.exe')
    probe = os.path.join(bin_dir, 'acp_probe.exe')
    for program in (exporter, probe, os.path.join(kvd_images, 'kvd32.exe')):
        if not os.path.isfile(program):
            print('codepage_export: %s is missing; build the win64 tests' % program)
            return 1
    local = local_app_data(wine, prefix)
    desktop = os.path.join(os.path.dirname(os.path.dirname(local)), 'Desktop')
    on_desktop = set(os.listdir(desktop)) if os.path.isdir(desktop) else set()
    work = tempfile.mkdtemp(prefix='qv-cp-')
    program_files = os.path.join(prefix, 'drive_c', 'Program Files', 'qv-cp-%d' % os.getpid())
    store = os.path.join(local, 'VirtualStore', 'Program Files', 'qv-cp-%d' % os.getpid())
    # The VirtualStore's own folders, when the rows make them, go at the end too.
    store_parents = [p for p in (os.path.dirname(store), os.path.dirname(os.path.dirname(store)))
                     if not os.path.exists(p)]
    # Wine's prefix has user account control off; the VirtualStore rows need it on, as a
    # standard user's Windows has it. Put back at the end.
    policy = 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System'
    lua = registry_value(wine, policy, 'EnableLUA')
    wine.run('reg', ['add', policy, '/v', 'EnableLUA', '/t', 'REG_DWORD', '/d', '1', '/f'])
    failed = rows_run = 0
    try:
        for cp in chosen:
            locale_name, rows = CODE_PAGES[cp]
            locale = locale_name + '.UTF-8'
            fault = locale_fault(wine, probe, cp, locale, rows[0]['files'][0], os.path.join(work, 'probe-%d' % cp))
            if fault:
                print('FAIL cp%d: LC_ALL=%s (LOCPATH=%s) %s: its rows are not run' % (cp, locale, locale_dir, fault))
                failed += len(rows)
                rows_run += len(rows)
                continue
            print('cp%d: %s gives GetACP() = %d, and the ANSI functions see %s' % (
                cp, locale, cp, shown(rows[0]['files'][0].encode(python_codec(cp)), cp)))
            for number, layout in enumerate(rows, 1):
                row = Row(cp, number, layout, work, prefix, local, kvd_images)
                row.make()
                checks = Checks(cp)
                if check_export(wine, exporter, row, locale, checks):
                    check_verify(wine, exporter, row, locale, checks)
                check_list(wine, exporter, row, locale, checks)
                rows_run += 1
                print('%s cp%d row %d: %s' % ('FAIL' if checks.failures else 'ok  ', cp, number, row.title))
                for failure in checks.failures:
                    print('       ' + failure)
                failed += bool(checks.failures)
                sys.stdout.flush()
    finally:
        if lua is None:
            wine.run('reg', ['delete', policy, '/v', 'EnableLUA', '/f'])
        else:
            wine.run('reg', ['add', policy, '/v', 'EnableLUA', '/t', 'REG_DWORD', '/d', str(lua), '/f'])
        for folder in (work, program_files, store):
            shutil.rmtree(folder, ignore_errors=True)
        for folder in store_parents:
            if os.path.isdir(folder) and not os.listdir(folder):
                os.rmdir(folder)
    left = sorted(set(os.listdir(desktop)) - on_desktop) if os.path.isdir(desktop) else []
    if left:
        print('FAIL: the runs left on the Wine Desktop: %s (removed now)' % ', '.join(left))
        for name in left:
            path = os.path.join(desktop, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        failed += 1
    print('%d of %d rows fail' % (failed, rows_run))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
