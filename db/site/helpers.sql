-- Session-only helpers of the installer (pg_temp: gone when psql ends).

-- pg_temp.add_constraint (a procedure) comes from the core installer.

-- A named foreign key. References to the core user and status tables wait
-- until those tables exist; any other missing table is an error.
CREATE OR REPLACE FUNCTION pg_temp.add_fk(tbl text, cname text, cols text, reftbl text, refcols text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF to_regclass(reftbl) IS NULL AND lower(reftbl) IN ('sysusers', 'status') THEN
        RETURN;
    END IF;
    CALL pg_temp.add_constraint(tbl, cname,
        format('FOREIGN KEY (%s) REFERENCES %s (%s)', cols, reftbl, refcols));
END $$;

-- Drops an index that still covers every row, so that the partial form that follows
-- takes its place; the partial one stays.
CREATE OR REPLACE FUNCTION pg_temp.drop_full_index(idx text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_index i WHERE i.indexrelid = to_regclass(idx) AND i.indpred IS NULL) THEN
        EXECUTE format('DROP INDEX %s', idx);
    END IF;
END $$;

-- Moves a sequence on so that its next value is above every key in use.
CREATE OR REPLACE FUNCTION pg_temp.sync_sequence(seq text, tbl text, col text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    top bigint;
    cur bigint;
BEGIN
    EXECUTE format('SELECT max(%s) FROM %s', col, tbl) INTO top;
    EXECUTE format('SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %s', seq) INTO cur;
    IF top IS NOT NULL AND top > cur THEN
        PERFORM setval(seq, top);
    END IF;
END $$;
