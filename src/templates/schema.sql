-- Template database: device models and protocol templates. Shipped empty; the tool
-- copies it to data/main.mdb on first start. Texts compare without regard to case.

-- Known device models; devSn runs 1, 2, ... n without gaps (the list position).
CREATE TABLE devName (
    devSn INTEGER,
    devName TEXT COLLATE NOCASE
);

-- One protocol template per row: the name, then the record fields in record order.
-- Numbers are the byte values; byte runs are upper-case hex pairs.
CREATE TABLE devTab (
    devName TEXT COLLATE NOCASE,
    pSflg INTEGER,
    nSflg INTEGER,
    valPoint INTEGER,
    valType INTEGER,
    valStart INTEGER,
    valBytes INTEGER,
    valFormat INTEGER,
    byteSort INTEGER,
    valHbit INTEGER,
    valHbit1 INTEGER,
    valLbit INTEGER,
    valLbit1 INTEGER,
    cmdXieyi INTEGER,
    cmdCheck INTEGER,
    cmdCrcbytes INTEGER,
    cmdCrclen INTEGER,
    devChNum INTEGER,
    chFormat INTEGER,
    chStart INTEGER,
    chBytes INTEGER,
    backPos INTEGER,
    backLen INTEGER,
    backErrPos INTEGER,
    backErrLen INTEGER,
    tailLen INTEGER,
    tailPos INTEGER,
    devType INTEGER,
    devSn INTEGER,
    chChar TEXT COLLATE NOCASE,      -- 8 pairs joined by ",": "30,31,00,00,00,00,00,00"
    backData TEXT COLLATE NOCASE,    -- backLen pairs, each followed by a blank
    backErrData TEXT COLLATE NOCASE, -- backErrLen pairs, each followed by a blank
    tailData TEXT COLLATE NOCASE,    -- tailLen pairs, each followed by a blank
    cmdLen INTEGER,
    cmdType INTEGER,
    devCode INTEGER,
    cmdData TEXT COLLATE NOCASE      -- cmdLen pairs, each followed by a blank; "-" for none
);
