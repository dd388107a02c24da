-- A unit number names one live unit. The services reserve a number before they make a
-- unit of it; the unique index is the database's own guard behind them. A site that
-- already holds two live units of one number is told which before anything changes.
DO $$
DECLARE
    dup text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_indexes WHERE schemaname = current_schema()
                   AND indexname = 'ux_huheader_huno') THEN
        SELECT string_agg(HUNO, ', ' ORDER BY HUNO) INTO dup
          FROM (SELECT HUNO FROM HUHEADER GROUP BY HUNO HAVING count(*) > 1 LIMIT 20) d;
        IF dup IS NOT NULL THEN
            RAISE EXCEPTION 'HU numbers carried by more than one unit: %', dup;
        END IF;
    END IF;
END $$;
CREATE UNIQUE INDEX IF NOT EXISTS UX_HUHEADER_HUNO ON HUHEADER (HUNO);
