-- Keys given by the database continue above the keys the tables hold, seeded ones
-- included. Last of the installer, after every seed write; the upgrade runs these
-- statements after its own last seed write too.
DO $$
DECLARE
    r record;
BEGIN
    -- Service levels added on the screen start at 8.
    IF (SELECT NOT is_called OR last_value < 7 FROM gen_servicelevelid) THEN
        PERFORM setval('gen_servicelevelid', 7);
    END IF;
    -- Keys the screens draw from the sequence themselves.
    PERFORM pg_temp.sync_sequence('gen_couriers_id', 'couriers', 'COURIERID');
    PERFORM pg_temp.sync_sequence('gen_reasonid', 'reasons', 'REASONID');
    PERFORM pg_temp.sync_sequence('gen_scansetup_id', 'scansetup', 'ENTITYID');
    PERFORM pg_temp.sync_sequence('gen_locationtypeid', 'locationtypes', 'LOCATIONTYPEID');
    PERFORM pg_temp.sync_sequence('gen_allocatetypeid', 'allocatetypes', 'ALLOCATETYPEID');
    PERFORM pg_temp.sync_sequence('gen_filetypeid', 'filetypeheader', 'FILETYPEID');
    PERFORM pg_temp.sync_sequence('gen_huid', 'huheader', 'HUID');
    -- An archived unit or route keeps its key: a new one must not take it.
    PERFORM pg_temp.sync_sequence('gen_huid', 'huarchive', 'HUID');
    PERFORM pg_temp.sync_sequence('gen_routeid', 'huroutearchive', 'ROUTEID');
    -- The web service's table has no rows of its own to follow.
    IF (SELECT NOT is_called FROM gen_wslastrecordprocessedid) THEN
        PERFORM setval('gen_wslastrecordprocessedid', 1);
    END IF;
    -- Every key a row trigger draws from a sequence.
    FOR r IN SELECT c.relname AS tbl, a[1] AS col, a[2] AS seq
               FROM pg_trigger t
               JOIN pg_class c ON c.oid = t.tgrelid
               JOIN pg_namespace n ON n.oid = c.relnamespace
              CROSS JOIN LATERAL string_to_array(encode(t.tgargs, 'escape'), '\000') a
              WHERE n.nspname = current_schema() AND t.tgfoid = 'fill_row_defaults'::regproc
                AND t.tgnargs >= 2 AND a[2] ILIKE 'gen\_%'
    LOOP
        PERFORM pg_temp.sync_sequence(r.seq, r.tbl, r.col);
    END LOOP;
END $$;
