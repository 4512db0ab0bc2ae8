#!/usr/bin/env python3
"""Writes the stored hostile "Objects" cases replayed by the document tests.

Each case is a property list that once crashed, hung or exhausted the memory of the program
when opened as a document's "Objects". Run from the repository root:
    python3 fuzz/make_hostile_cases.py document/tests/data/hostile
"""
import gzip
import os
import struct
import sys


class Binary:
    """A binary property list built object by object (references of 4 bytes)."""

    def __init__(self):
        self.objects = []

    def add(self, data):
        self.objects.append(data)
        return len(self.objects) - 1

    def reserve(self):
        return self.add(b"")

    @staticmethod
    def length(marker, n):
        if n < 15:
            return bytes([marker | n])
        return bytes([marker | 0xF, 0x12]) + struct.pack(">I", n)

    def ascii(self, text):
        b = text.encode("latin-1")
        return self.add(self.length(0x50, len(b)) + b)

    def uid(self, n):
        return self.add(bytes([0x83]) + struct.pack(">I", n))

    def array(self, refs, at=None):
        data = self.length(0xA0, len(refs)) + b"".join(struct.pack(">I", r) for r in refs)
        if at is None:
            return self.add(data)
        self.objects[at] = data
        return at

    def dict(self, keys, values, at=None):
        data = self.length(0xD0, len(keys)) + b"".join(struct.pack(">I", r) for r in keys + values)
        if at is None:
            return self.add(data)
        self.objects[at] = data
        return at

    def bytes(self, root):
        out = bytearray(b"bplist00")
        offsets = []
        for o in self.objects:
            offsets.append(len(out))
            out += o
        table = len(out)
        for off in offsets:
            out += struct.pack(">Q", off)
        out += bytes(6) + bytes([8, 4]) + struct.pack(">QQQ", len(self.objects), root, table)
        return bytes(out)


def keyed(b, top_keys, top_uids, objects_refs):
    """The root dictionary of a keyed archive: "$archiver", "$top", "$objects"."""
    top = b.dict([b.ascii(k) for k in top_keys], [b.uid(u) for u in top_uids])
    objects = b.array(objects_refs)
    keys = [b.ascii("$archiver"), b.ascii("$version"), b.ascii("$top"), b.ascii("$objects")]
    version = b.add(bytes([0x12]) + struct.pack(">I", 100000))
    return b.dict(keys, [b.ascii("NSKeyedArchiver"), version, top, objects])


def array_class(b):
    return b.dict([b.ascii("$classname"), b.ascii("$classes")],
                  [b.ascii("NSMutableArray"), b.array([b.ascii("NSMutableArray"), b.ascii("NSArray")])])


def dict_class(b):
    return b.dict([b.ascii("$classname"), b.ascii("$classes")],
                  [b.ascii("NSMutableDictionary"), b.array([b.ascii("NSMutableDictionary"), b.ascii("NSDictionary")])])


def deep_arrays(depth):
    """Arrays nested depth deep inside the object table."""
    b = Binary()
    first = b.reserve()
    prev = None
    for i in range(depth):
        prev = b.array([] if prev is None else [prev])
    b.array([prev], at=first)
    null = b.ascii("$null")
    return b.bytes(keyed(b, ["Tables"], [1], [null, first]))


def deep_xml(depth):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
            b"<key>$archiver</key><string>NSKeyedArchiver</string><key>$top</key><dict/>"
            b"<key>$objects</key>" + b"<array>" * depth + b"</array>" * depth + b"</dict></plist>\n")


def nul_key():
    """An archived dictionary whose field name holds a NUL byte."""
    b = Binary()
    null = b.ascii("$null")
    cls = dict_class(b)
    obj = b.dict([b.ascii("$class"), b.ascii("NS.ke\0ys"), b.ascii("NS.objects")],
                 [b.uid(2), b.array([]), b.array([])])
    # object table: 0 $null, 1 the dictionary, 2 its class
    return b.bytes(keyed(b, ["Relationships"], [1], [null, obj, cls]))


def shared_records(levels):
    """Each dictionary holds the one below it under two keys: 2^levels paths to the bottom."""
    b = Binary()
    null = b.ascii("$null")
    refs = [null, None]  # uid 1 is the dictionary class
    cls_index = 1
    key_a, key_b = 2, 3
    refs += [b.ascii("a"), b.ascii("b")]
    bottom_uid = len(refs)
    refs.append(b.dict([b.ascii("$class"), b.ascii("NS.keys"), b.ascii("NS.objects")],
                       [b.uid(cls_index), b.array([]), b.array([])]))
    below = bottom_uid
    for _ in range(levels):
        uid = len(refs)
        refs.append(b.dict([b.ascii("$class"), b.ascii("NS.keys"), b.ascii("NS.objects")],
                           [b.uid(cls_index), b.array([b.uid(key_a), b.uid(key_b)]),
                            b.array([b.uid(below), b.uid(below)])]))
        below = uid
    refs[1] = dict_class(b)
    return b.bytes(keyed(b, ["Relationships"], [below], refs))


def shared_nodes(levels):
    """Each array of the table holds the one below it twice: the parser would copy 2^levels."""
    b = Binary()
    prev = b.array([])
    for _ in range(levels):
        prev = b.array([prev, prev])
    null = b.ascii("$null")
    return b.bytes(keyed(b, ["Tables"], [1], [null, prev]))


def reference_list(n):
    """A list of n references to one text."""
    b = Binary()
    null = b.ascii("$null")
    cls = array_class(b)
    # object table: 0 $null, 1 the list, 2 its class, 3 the text
    item = b.uid(3)
    lst = b.dict([b.ascii("$class"), b.ascii("NS.objects")], [b.uid(2), b.array([item] * n)])
    return b.bytes(keyed(b, ["Scripts"], [1], [null, lst, cls, b.ascii("x")]))


def cycle():
    b = Binary()
    first = b.reserve()
    b.array([first], at=first)
    null = b.ascii("$null")
    return b.bytes(keyed(b, ["Tables"], [1], [null, first]))


def broken_trailer():
    data = bytearray(reference_list(3))
    struct.pack_into(">Q", data, len(data) - 8, len(data) * 4)  # offset table past the end
    return bytes(data)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    cases = {
        "deep-arrays.bplist.gz": gzip.compress(deep_arrays(100000), mtime=0),
        "deep-arrays.xml.gz": gzip.compress(deep_xml(200000), mtime=0),
        "nul-key.bplist": nul_key(),
        "shared-records.bplist": shared_records(60),
        "shared-nodes.bplist": shared_nodes(64),
        "reference-list.bplist.gz": gzip.compress(reference_list(200000), mtime=0),
        "cycle.bplist": cycle(),
        "broken-trailer.bplist": broken_trailer(),
    }
    for name, data in cases.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "document/tests/data/hostile")
