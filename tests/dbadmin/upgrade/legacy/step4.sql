-- The oldest shape that structure step 4 knows, taken from an installed database; runs
-- before the scripts of steps 3, 2 and 1.

-- Purchase orders flagged flow-through; orders named their flow-through pack bin.
ALTER TABLE POHEADER RENAME COLUMN AUTOALLOCATE TO ISFLOWTHROUGH;
ALTER TABLE ORDERHEADER RENAME COLUMN UNPACKBINID TO FLOWTHROUGHPACKBINID;
ALTER TABLE ORDERHEADER DROP COLUMN AUTOCREATEPACKING;

-- Order lines stayed reserved under their task.
ALTER TABLE ORDERLINE DROP COLUMN LASTTASKID;

-- Shipments before cross-docking and shipping by destination.
ALTER TABLE SHIPMENTS DROP COLUMN ISXDOCK;
ALTER TABLE SHIPMENTS DROP COLUMN SHIPBYDEST;

-- Setting values were shorter.
ALTER TABLE SYSTEMKEYS ALTER COLUMN KEY_VALUE TYPE varchar(100);

-- Allocation types before the unpack flags.
ALTER TABLE ALLOCATETYPES DROP COLUMN ISUNPACK;
ALTER TABLE ALLOCATETYPES DROP COLUMN ALLOWOVERALLOCATE;
