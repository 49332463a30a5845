"""A small writer of compound files (version 3: 512-byte sectors, 64-byte mini sectors), enough
for the bench's .msg: storages and streams from a nested dict, streams under 4096 bytes in the
mini stream, the FAT reached through the header's 109 slots and then DIFAT sectors, each
storage's children in a balanced tree ordered as readers search it. Nothing is written twice
and every table is laid out before the first byte, so a 20 MB file is one pass."""
import struct

SECTOR = 512
MINI_SECTOR = 64
MINI_CUTOFF = 4096
FREE, END, FAT_SECT, DIFAT_SECT, NO_STREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFF
HEADER_DIFAT = 109
PER_SECTOR = SECTOR // 4


def _sectors(size, unit):
    return (size + unit - 1) // unit


def _order_key(name):
    # Shorter names first, then by upper-cased UTF-16 code units.
    return (len(name), [ord(c) for c in name.upper()])


class _Entry:
    def __init__(self, name, kind, data=b""):
        self.name, self.kind, self.data = name, kind, data
        self.left = self.right = self.child = NO_STREAM
        self.start, self.size = END, 0


def _flatten(tree):
    """Directory entries, the root first, each storage's children linked as a balanced tree."""
    entries = [_Entry("Root Entry", 5)]

    def add(storage, parent):
        children = []
        for name in sorted(storage, key=_order_key):
            value = storage[name]
            entry = _Entry(name, 1 if isinstance(value, dict) else 2, b"" if isinstance(value, dict) else value)
            entries.append(entry)
            children.append((len(entries) - 1, value))
        ids = [i for i, _ in children]

        def balanced(low, high):
            if low >= high:
                return NO_STREAM
            middle = (low + high) // 2
            entries[ids[middle]].left = balanced(low, middle)
            entries[ids[middle]].right = balanced(middle + 1, high)
            return ids[middle]
        entries[parent].child = balanced(0, len(ids))
        for i, value in children:
            if isinstance(value, dict):
                add(value, i)
    add(tree, 0)
    return entries


def _chain(table, first, count):
    for i in range(count):
        table[first + i] = first + i + 1 if i + 1 < count else END


def write(path, tree):
    entries = _flatten(tree)
    # The mini stream: every small stream, each from a mini-sector boundary.
    mini, mini_fat = bytearray(), []
    for entry in entries:
        if entry.kind == 2 and 0 < len(entry.data) < MINI_CUTOFF:
            entry.start, entry.size = len(mini) // MINI_SECTOR, len(entry.data)
            count = _sectors(len(entry.data), MINI_SECTOR)
            mini += entry.data + bytes(count * MINI_SECTOR - len(entry.data))
            mini_fat += [0] * count
            _chain(mini_fat, entry.start, count)
    # Sectors in file order: large streams, the mini stream, the directory, the mini FAT.
    fat = []
    placed = []  # (first sector, bytes)

    def place(data):
        first, count = len(fat), _sectors(len(data), SECTOR)
        fat.extend([0] * count)
        _chain(fat, first, count)
        placed.append((first, data))
        return first
    for entry in entries:
        if entry.kind == 2 and len(entry.data) >= MINI_CUTOFF:
            entry.start, entry.size = place(entry.data), len(entry.data)
    if mini:
        entries[0].start, entries[0].size = place(bytes(mini)), len(mini)
    directory = bytearray()
    for entry in entries:
        name = (entry.name + "\0").encode("utf-16-le")
        directory += struct.pack("<64sHBBIII16sIQQIQ", name, len(name), entry.kind, 1, entry.left, entry.right,
                                 entry.child, bytes(16), 0, 0, 0, entry.start, entry.size)
    while len(directory) % SECTOR:
        directory += struct.pack("<64sHBBIII16sIQQIQ", b"", 0, 0, 0, NO_STREAM, NO_STREAM, NO_STREAM, bytes(16), 0,
                                 0, 0, 0, 0)
    first_directory = place(bytes(directory))
    mini_fat_bytes = struct.pack(f"<{len(mini_fat)}I", *mini_fat) if mini_fat else b""
    first_mini_fat = place(mini_fat_bytes) if mini_fat else END
    # The FAT maps itself and the DIFAT sectors too: grow both until they cover everything.
    used = len(fat)
    fat_count = difat_count = 0
    while True:
        total = used + fat_count + difat_count
        need_fat = _sectors(total, PER_SECTOR)
        need_difat = _sectors(max(0, need_fat - HEADER_DIFAT), PER_SECTOR - 1)
        if (need_fat, need_difat) == (fat_count, difat_count):
            break
        fat_count, difat_count = need_fat, need_difat
    fat_sectors = list(range(used, used + fat_count))
    difat_sectors = list(range(used + fat_count, used + fat_count + difat_count))
    fat += [FAT_SECT] * fat_count + [DIFAT_SECT] * difat_count
    fat += [FREE] * (fat_count * PER_SECTOR - len(fat))

    header = struct.pack("<8s16sHHHHH6sIIIIIIIII", bytes.fromhex("D0CF11E0A1B11AE1"), bytes(16), 0x3E, 3, 0xFFFE,
                         9, 6, bytes(6), 0, fat_count, first_directory, 0, MINI_CUTOFF, first_mini_fat,
                         _sectors(len(mini_fat_bytes), SECTOR), difat_sectors[0] if difat_sectors else END,
                         difat_count)
    slots = fat_sectors[:HEADER_DIFAT] + [FREE] * (HEADER_DIFAT - min(HEADER_DIFAT, fat_count))
    header += struct.pack(f"<{HEADER_DIFAT}I", *slots)
    with open(path, "wb") as f:
        f.write(header)
        for _, data in placed:  # placed in sector order
            f.write(data)
            f.write(bytes(-len(data) % SECTOR))
        f.write(struct.pack(f"<{len(fat)}I", *fat))
        rest = fat_sectors[HEADER_DIFAT:]
        for i, sector in enumerate(difat_sectors):
            part = rest[i * (PER_SECTOR - 1):(i + 1) * (PER_SECTOR - 1)]
            part += [FREE] * (PER_SECTOR - 1 - len(part))
            f.write(struct.pack(f"<{PER_SECTOR}I", *part, difat_sectors[i + 1] if i + 1 < difat_count else END))
